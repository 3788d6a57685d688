"""JSON as the content scripts write it (one layout for every generated file, so that a
file's diff shows only what changed), and their common write-or-check ending."""
import json
import os


def dump(obj):
    """Indented JSON that keeps small arrays and objects on one line."""
    def enc(o, depth):
        flat = json.dumps(o, separators=(", ", ": "))
        if not isinstance(o, (dict, list)) or len(flat) + depth <= 110:
            return flat
        pad = " " * (depth + 1)
        if isinstance(o, list):
            return "[\n" + ",\n".join(pad + enc(v, depth + 1) for v in o) + "\n" + " " * depth + "]"
        return "{\n" + ",\n".join(pad + json.dumps(k) + ": " + enc(v, depth + 1) for k, v in o.items()) + "\n" + \
            " " * depth + "}"
    return enc(obj, 0) + "\n"


def run(outputs, root, argv, owned=(), summary=None):
    """The scripts' common ending. Writes the files of `outputs` (full path -> text or bytes)
    that differ from the disk, or with --check in `argv` only reports them and fails. Files
    under the `owned` folders that the script no longer makes count as out of date and are
    removed when writing. Prints `summary` after writing (by default a count of the files).
    Returns the exit status."""
    check = "--check" in argv
    data = {path: (v.encode() if isinstance(v, str) else v) for path, v in outputs.items()}
    stale = [p for p, d in sorted(data.items()) if not os.path.exists(p) or open(p, "rb").read() != d]
    leftovers = sorted(os.path.join(base, n) for folder in owned for base, _, names in os.walk(folder) for n in names
                       if os.path.join(base, n) not in data)
    if check:
        if stale or leftovers:
            print("out of date: " + ", ".join(os.path.relpath(p, root) for p in stale + leftovers))
            return 1
        print("checked %d files" % len(data))
        return 0
    for path in leftovers:
        os.remove(path)
    for path in stale:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data[path])
    print(summary or "wrote %d files (%d changed)" % (len(data), len(stale) + len(leftovers)))
    return 0
