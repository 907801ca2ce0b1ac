#!/usr/bin/python3
"""SOAP request bodies through Python's ElementTree, with the standard library
only.

Usage: soap_request.py FILE...
  prints, per file, one line: the operation element's local name, then each
  element below it in document order as " path=text" (path: the local names
  from the operation down, joined by "."; text stripped, empty for elements
  with children; left out for an empty element with attributes) and each
  attribute as " path@name=value" (xsi:type as
  "@type", its value without the prefix). A file that does not parse prints
  "parse error".
"""
import sys
import xml.etree.ElementTree as ET


def local(name):
    return name.rsplit("}", 1)[-1]


def walk(element, path, out):
    for key, value in element.attrib.items():
        name = local(key)
        if name == "type":
            value = value.rsplit(":", 1)[-1]
        out.append(f"{path}@{name}={value}")
    children = list(element)
    for child in children:
        child_path = f"{path}.{local(child.tag)}" if path else local(child.tag)
        if len(child) == 0:
            text = (child.text or "").strip()
            if text or not child.attrib:
                out.append(f"{child_path}={text}")
            for key, value in child.attrib.items():
                name = local(key)
                if name == "type":
                    value = value.rsplit(":", 1)[-1]
                out.append(f"{child_path}@{name}={value}")
        else:
            walk(child, child_path, out)


for path in sys.argv[1:]:
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        print("parse error")
        continue
    body = next(e for e in root if local(e.tag) == "Body")
    operation = list(body)[0]
    out = [local(operation.tag)]
    walk(operation, "", out)
    print(" ".join(out))
