"""How the Python test scripts check: a failed check is printed and kept in
failures, and the script exits 1 at its end if there are any, so one run
reports every fault rather than the first."""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what, flush=True)
