#!/usr/bin/env python3
"""Fails naming every test of a build that has no TIMEOUT property of its own.

Usage: check-timeouts.py CTEST BUILD_DIR"""
import json
import subprocess
import sys


def main():
    ctest, build_dir = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True, timeout=40).stdout
    tests = json.loads(listing).get("tests", [])
    if not tests:
        print(f"ctest lists no tests in {build_dir}", file=sys.stderr)
        return 1
    missing = []
    for test in tests:
        timeout = next((p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"), 0)
        if not timeout or float(timeout) <= 0:
            missing.append(test["name"])
    if missing:
        print("tests without a TIMEOUT of their own:", file=sys.stderr)
        for name in missing:
            print("  " + name, file=sys.stderr)
        return 1
    print(f"all {len(tests)} tests have a timeout")
    return 0


if __name__ == "__main__":
    sys.exit(main())
