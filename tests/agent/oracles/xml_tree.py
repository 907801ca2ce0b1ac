# The wrappers' XML texts through Python's ElementTree.
#   xml_tree.py dump FILE   parses the text and prints every element in
#                           document order as "depth<TAB>tag<TAB>text"; text
#                           is the leaf's character data (empty for elements
#                           with children); exit 1 when the text does not parse.
#   xml_tree.py build FILE  reads such lines and prints the document
#                           ElementTree writes for them, on one line.
# Backslash, tab and line break in texts are written \\, \t and \n.
import sys
import xml.etree.ElementTree as ET


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"\\": "\\", "t": "\t", "n": "\n"}[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def dump(path):
    with open(path, "rb") as f:
        root = ET.fromstring(f.read())

    def walk(element, depth):
        text = "" if len(element) else (element.text or "")
        print(f"{depth}\t{element.tag}\t{escape(text)}")
        for child in element:
            walk(child, depth + 1)

    walk(root, 0)


def build(path):
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip()]
    stack = []
    root = None
    for line in lines:
        depth, tag, text = (line.split("\t", 2) + [""])[:3]
        depth = int(depth)
        del stack[depth:]
        element = ET.Element(tag) if depth == 0 else ET.SubElement(stack[-1], tag)
        if text:
            element.text = unescape(text)
        if root is None:
            root = element
        stack.append(element)
    print(ET.tostring(root, encoding="unicode"))


sys.stdout.reconfigure(encoding="utf-8")
try:
    {"dump": dump, "build": build}[sys.argv[1]](sys.argv[2])
except ET.ParseError as error:
    print(error, file=sys.stderr)
    sys.exit(1)
