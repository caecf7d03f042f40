"""The one writer of generated content: scene-file values, objects, prefab placements, materials,
JSON, WAV and PNG files (the file shapes are those of src/platform/scene/scene_loader.h).

Every tool under tools/ that writes into content/ goes through this module:

    import content_writer as cw            (tools in a sub-folder first put tools/ on sys.path)
    def main(argv=None):
        cw.setup(__file__, argv)           names the tool in every file it writes; reads --out
        cw.write_json("Prefabs/X/Y.json", cw.prefab("Y", root))

`--out DIR` sends the output to another content folder (the regeneration test writes every
tool into an empty folder and compares it with the committed content). Each JSON file carries
a top-level "generator" field naming the tool that wrote it (the loaders ignore it); a WAV file
names it in an INFO chunk after its samples, a PNG in a tEXt chunk.
"""
import argparse
import json
import os
import struct
import sys
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")

_tool = None
_out = CONTENT


def setup(tool_file, argv=None, description=None, default_out=None):
    """Call first in a tool's main. Returns the parsed options (a tool that has options of its
    own builds them on `parser()` and calls `setup_with`). `default_out` is the output folder
    when --out is not given, relative to the repository (default: content/)."""
    return setup_with(parser(description), tool_file, argv, default_out)


def parser(description=None):
    p = argparse.ArgumentParser(description=description)
    p.add_argument("--out", default=None, help="content folder to write into (default: the repository's content/)")
    return p


def setup_with(p, tool_file, argv=None, default_out=None):
    global _tool, _out
    args = p.parse_args(sys.argv[1:] if argv is None else argv)
    _tool = os.path.relpath(os.path.abspath(tool_file), ROOT).replace(os.sep, "/")
    if args.out:
        _out = os.path.abspath(args.out)
    else:
        _out = os.path.join(ROOT, default_out) if default_out else CONTENT
    return args


def tool():
    if _tool is None:
        raise RuntimeError("content_writer.setup(__file__) was not called")
    return _tool


def out_path(rel):
    """The file a content-relative path names in the output folder (its folder is created)."""
    path = os.path.join(_out, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


# ---- scene-file values ------------------------------------------------------------------------

def comp(type_, **fields):
    """A component entry; a field called "type" (Light, Image) is passed as type=..."""
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def ref(id_, component=None):
    """A reference to an object of the same file, or to a component on it."""
    r = {"ref": id_}
    if component:
        r["component"] = component
    return r


def asset(path):
    """A content-relative asset path, without the file extension."""
    return {"asset": path}


def call(target, component, method, *args):
    """One entry of a scene-bound event."""
    return {"target": target, "component": component, "method": method, "args": list(args)}


# ---- objects ----------------------------------------------------------------------------------

def _vec(v, digits):
    return [round(float(x), digits) for x in v] if digits is not None else list(v)


def transform(pos=None, rot=None, scale=None, digits=None):
    """A transform block (metres, Euler degrees); None when every part is left at its default."""
    t = {}
    if pos is not None:
        t["position"] = _vec(pos, digits)
    if rot is not None:
        t["rotation"] = _vec(rot, digits)
    if scale is not None:
        t["scale"] = _vec(scale, digits)
    return t or None


def obj(id_, comps=None, children=None, *, name=None, tag=None, layer=None, active=None, comment=None,
        pos=None, rot=None, scale=None, transform=None, digits=None):
    """An object. `name` is written only where it differs from the id; `active` only when False
    (an object is active unless a file says otherwise). `transform` is a ready block, else
    pos/rot/scale build one, rounded to `digits` decimals when given."""
    o = {"id": id_}
    if name and name != id_:
        o["name"] = name
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if active is False:
        o["active"] = False
    t = transform if transform is not None else _transform(pos, rot, scale, digits)
    if t:
        o["transform"] = t
    if comment:
        o["comment"] = comment
    if comps:
        o["components"] = list(comps)
    if children:
        o["children"] = list(children)
    return o


def place(id_, prefab_path, *, name=None, active=None, pos=None, rot=None, yaw=None, scale=None, overrides=None,
          digits=None, comment=None):
    """A placement of a prefab; `overrides` maps an object id inside it (the root's own id for
    the root) to the keys that change. `active` is written whenever given: a placement may
    switch a prefab's inactive root on. `yaw` (degrees about +y) is short for rot=(0, yaw, 0)."""
    o = {"id": id_, "prefab": prefab_path}
    if name:
        o["name"] = name
    if active is not None:
        o["active"] = active
    t = _transform(pos, rot if yaw is None else (0, yaw, 0), scale, digits)
    if t:
        o["transform"] = t
    if comment:
        o["comment"] = comment
    if overrides:
        o["overrides"] = overrides
    return o


_transform = transform


def prefab(name, root):
    return {"prefab": name, "objects": [root]}


def scene(name, objects):
    return {"scene": name, "objects": list(objects)}


def material(color, shader="standard", gloss=None, emission=None, intensity=None, queue=None, floats=None):
    """A material file's body. Colours are RGBA (an RGB triple gets alpha 1); `gloss` is the
    standard shader's smoothness 0..1, `intensity` the emission (glow) multiplier."""
    def rgba(c):
        c = list(c)
        return c + [1] if len(c) == 3 else c
    m = {"shader": shader, "colors": {"_Color": rgba(color)}}
    if emission is not None:
        m["colors"]["_EmissionColor"] = rgba(emission)
    f = {}
    if gloss is not None:
        f["_Glossiness"] = gloss
    if intensity is not None:
        f["_Intensity"] = intensity
    if floats:
        f.update(floats)
    if f:
        m["floats"] = f
    if queue is not None:
        m["renderQueue"] = queue
    return m


# ---- files ------------------------------------------------------------------------------------

WIDTH = 110  # a value whose one-line form fits in this many columns stays on one line


def dump(value, indent=0):
    """JSON a designer can read and diff: small values inline, larger ones one entry a line."""
    flat = json.dumps(value)
    if not isinstance(value, (dict, list)) or len(flat) + indent <= WIDTH:
        return flat
    if isinstance(value, list) and all(not isinstance(v, (dict, list)) for v in value):
        return flat  # a number list stays on one line however long
    pad = " " * (indent + 1)
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + dump(v, indent + 1) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dump(v, indent + 1) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def write_json(rel, doc, compact=False):
    """Writes content/<rel> with the tool's name first. `compact` writes each top-level entry
    on one line without spaces: for large generated geometry nobody reads by hand."""
    body = {"generator": tool()}
    body.update(doc)
    if compact:
        text = "{\n" + ",\n".join(json.dumps(k) + ": " + json.dumps(v, separators=(",", ":"))
                                  for k, v in body.items()) + "\n}\n"
    else:
        text = dump(body) + "\n"
    with open(out_path(rel), "w", encoding="utf-8") as f:
        f.write(text)
    return asset(rel[:-5] if rel.endswith(".json") else rel)


def write_material(rel, body):
    """Writes a material file (`body` from `material()`) and returns the asset reference to it."""
    return write_json(rel, body)


def _info_chunk():
    # LIST/INFO with ISFT (the software that made the file); the game's reader skips chunks it
    # does not know, and it stops at the samples, so this goes after them.
    text = tool().encode("ascii") + b"\x00"
    if len(text) % 2:
        text += b"\x00"
    sub = b"ISFT" + struct.pack("<I", len(text)) + text
    return b"LIST" + struct.pack("<I", 4 + len(sub)) + b"INFO" + sub


def write_wav(rel, samples, rate, amplitude=32000, normalise_to=None):
    """Mono 16-bit PCM. Samples are clipped to -1..1 and scaled by `amplitude`; with
    `normalise_to` the loudest sample is first scaled to that peak (0..1)."""
    if normalise_to is not None:
        m = max(abs(v) for v in samples)
        k = normalise_to / m if m > 0 else 1.0
        samples = [v * k for v in samples]
        pcm = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * amplitude))) for v in samples)
    else:
        pcm = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * amplitude)) for v in samples)
    path = out_path(rel)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm)
    info = _info_chunk()
    with open(path, "r+b") as f:
        f.seek(0, os.SEEK_END)
        f.write(info)
        size = f.tell()
        f.seek(4)
        f.write(struct.pack("<I", size - 8))
    return asset(rel[:-4])


def write_png(rel, rows):
    """RGBA 8-bit; `rows` are byte strings of width * 4."""
    height, width = len(rows), len(rows[0]) // 4

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"tEXt", b"Software\x00" + tool().encode("ascii"))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(out_path(rel), "wb") as f:
        f.write(png)
    return asset(rel[:-4])
