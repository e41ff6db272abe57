# Reads a DXF file with ezdxf (an independent reader) and prints what the tests check as
# JSON: the version, code page, layers, text styles and every model-space entity.
#   /usr/bin/python3 read_dxf.py FILE
import json
import sys

import ezdxf
from ezdxf.lldxf.encoding import decode_dxf_unicode


def point(p):
    return [float(p[0]), float(p[1])]


def main(path):
    doc = ezdxf.readfile(path)
    out = {
        "version": doc.dxfversion,
        "codepage": doc.header.get("$DWGCODEPAGE", ""),
        "units": doc.header.get("$INSUNITS", 0),
        "layers": {layer.dxf.name: {"colour": layer.dxf.color} for layer in doc.layers},
        "styles": {style.dxf.name: {"font": style.dxf.font, "bigfont": style.dxf.get("bigfont", "")}
                   for style in doc.styles},
        "auditErrors": [e.message for e in doc.audit().errors],
        "view": [{"centre": point(v.dxf.center), "height": float(v.dxf.height), "aspect": float(v.dxf.aspect_ratio)}
                 for v in doc.viewports.get("*Active")],
        "entities": [],
    }
    for e in doc.modelspace():
        item = {"type": e.dxftype(), "layer": e.dxf.layer, "colour": e.dxf.get("color", 256)}
        if e.dxftype() == "LINE":
            item["start"] = point(e.dxf.start)
            item["end"] = point(e.dxf.end)
        elif e.dxftype() == "LWPOLYLINE":
            item["points"] = [point(p) for p in e.get_points("xy")]
            item["closed"] = bool(e.closed)
        elif e.dxftype() == "CIRCLE":
            item["centre"] = point(e.dxf.center)
            item["radius"] = float(e.dxf.radius)
        elif e.dxftype() == "TEXT":
            item["text"] = e.dxf.text
            # \U+XXXX escapes of characters the code page lacks, as AutoCAD reads them.
            item["decoded"] = decode_dxf_unicode(e.dxf.text)
            item["style"] = e.dxf.style
            item["height"] = float(e.dxf.height)
            item["rotation"] = float(e.dxf.get("rotation", 0))
            item["halign"] = e.dxf.get("halign", 0)
            # The point the text hangs on: the alignment point when it is centred.
            item["at"] = point(e.dxf.align_point if e.dxf.get("halign", 0) else e.dxf.insert)
        out["entities"].append(item)
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
