#!/usr/bin/env bash
# The Linux wheel as the README installs it: a fresh venv (no system site packages), pip
# install of the wheel file with no index, then installed_round_trip.py in the venv's
# Python, which checks that the package and its library come from the venv, stores and reads
# back every setting, and as the non-root UID gets RuntimeFileError(NO_PERMISSION).
#
#   wheel_venv_test.sh PYTHON WHEEL FOLDER ROUND_TRIP UID
set -euo pipefail
python=$1 wheel=$2 folder=$3 round_trip=$4 uid=$5
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
"$python" -m venv venv
PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 venv/bin/pip install --quiet "$wheel"
env -i PATH=/usr/bin:/bin PYTHONDONTWRITEBYTECODE=1 \
  venv/bin/python -P "$round_trip" "$folder/venv" "$uid"
