"""One markdown table row per case of a Google Benchmark JSON result."""
import json
import sys


def rate(case):
    if "bytes_per_second" in case:
        return f"{case['bytes_per_second'] / 1e9:.2f} GB/s"
    if "items_per_second" in case:
        return f"{case['items_per_second'] / 1e6:.1f} M/s"
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "aggregate_name"}
    return ", ".join(f"{k} {v:.1f}" for k, v in case.items() if k not in skip and isinstance(v, (int, float)))


for case in json.load(open(sys.argv[1]))["benchmarks"]:
    if case.get("error_occurred"):
        print(f"| {case['name']} | skipped: {case.get('error_message', '')} | |")
        continue
    print(f"| {case['name']} | {case['real_time']:.3g} {case['time_unit']} | {rate(case)} |")
