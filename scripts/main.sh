#!/usr/bin/env bash
# Set-up and a build of the product alone (no tests, no benchmarks), then the main job: a sample
# drawing plotted through the English interface-14 deliverable into printer data, with a PNG
# preview of the page, both in build/plots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --product
mkdir -p build/plots
build/Vendrak/kervo-plot --media A3_Roll_Paper_Landscape --output build/plots/floor_plan.prn \
  --preview build/plots/floor_plan.png samples/floor_plan.dxf
echo "printer data: build/plots/floor_plan.prn   preview: build/plots/floor_plan.png"
