"""Reading the engine's "uci" and "info" lines, for the measuring scripts."""
import subprocess


def info_fields(line):
    """The fields of one info line: each keyword's value as text, "score" as
    "cp N" or "mate N" (a bound word after it dropped), "pv" as the list of
    its moves; "string" ends the fields."""
    words = line.split()
    fields = {}
    i = 1
    while i + 1 < len(words):
        key = words[i]
        if key == "string":
            break
        if key == "pv":
            fields["pv"] = words[i + 1:]
            break
        if key == "score":
            fields["score"] = " ".join(words[i + 1:i + 3])
            i += 3
            continue
        if key in ("lowerbound", "upperbound"):
            i += 1
            continue
        fields[key] = words[i + 1]
        i += 2
    return fields


def offers_option(engine, name):
    """Whether the engine lists the option `name` in its answer to "uci"
    (a build without tablebase code offers no SyzygyPath, and its figures
    "with the tables" would silently be without them)."""
    out = subprocess.run([engine], input="uci\nquit\n", capture_output=True, text=True, timeout=60).stdout
    return any(line.startswith(f"option name {name} type ") for line in out.splitlines())
