#!/usr/bin/env python3
"""Runs one publish through the headless harness and prints its memory as one line:
"PEAK_KIB FLOOR_FIRST_KIB FLOOR_MAX_KIB": the process peak RSS, and the resident size sampled
as each photo but the last was reported uploaded (the floor between photos) after the first
photo and at its largest.
Usage: publish_peak.py INVOKE ARGS_JSON. Exits 1 when the publish is not resolved."""
import os
import subprocess
import sys


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    invoke, args = sys.argv[1], sys.argv[2]
    child = subprocess.Popen([invoke, "publish_gallery", args], stdout=subprocess.PIPE, text=True)
    floors = []
    last = ""
    for line in child.stdout:
        last = line
        if line.startswith("event ") and '"photoUploaded"' in line:
            floors.append(resident_kib(child.pid))
    _, status, usage = os.wait4(child.pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0 or not last.startswith("resolve "):
        sys.stderr.write(f"publish failed: {last.strip()}\n")
        return 1
    between = floors[:-1] or [0]
    print(usage.ru_maxrss, between[0], max(between))
    return 0


if __name__ == "__main__":
    sys.exit(main())
