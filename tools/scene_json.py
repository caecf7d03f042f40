"""The scene-file value shapes the content tools share (see src/platform/scene/scene_loader.h).

Imported by the tools in this folder; each tool keeps its own object builders, whose defaults
differ per kind of content.
"""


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
