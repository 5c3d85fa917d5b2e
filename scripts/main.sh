#!/usr/bin/env bash
# Set-up and build, then the main job: load every deliverable through the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build/Vendrak/kervo-drivers
