"""JSON as the content scripts write it: one layout for every generated file, so that a
file's diff shows only what changed."""
import json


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
