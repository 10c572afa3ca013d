"""Reading the engine's "info" lines, for the measuring scripts beside it."""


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

