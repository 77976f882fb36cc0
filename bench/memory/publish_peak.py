#!/usr/bin/env python3
"""Runs one publish through the headless harness and prints its memory as one line:
"PEAK_KIB FLOOR_FIRST_KIB FLOOR_MAX_KIB OUTCOME": the process peak RSS, the resident size
sampled as each photo but the last was reported uploaded (the floor between photos) after the
first photo and at its largest, and "resolved" or the code of the error that rejected it.
Usage: publish_peak.py INVOKE ARGS_JSON. Exits 1 when the harness neither resolves nor
rejects the call."""
import json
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
    code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1
    if code == 0 and last.startswith("resolve "):
        outcome = "resolved"
    elif code == 1 and last.startswith("reject "):
        rejection = json.loads(last[len("reject "):])
        outcome = rejection.get("code", "rejected") if isinstance(rejection, dict) else "rejected"
    else:
        sys.stderr.write(f"publish failed: {last.strip()}\n")
        return 1
    between = floors[:-1] or [0]
    print(usage.ru_maxrss, between[0], max(between), outcome)
    return 0


if __name__ == "__main__":
    sys.exit(main())
