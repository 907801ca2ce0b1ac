"""Runs `xasoap read management` on one body element, for the Python tests here."""
import os
import subprocess
import tempfile
import xml.etree.ElementTree as ET

XSI = "http://www.w3.org/2001/XMLSchema-instance"
ENVELOPE = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:xsi="' + XSI + '" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:np="{np}">'
            '<SOAP-ENV:Body>{body}</SOAP-ENV:Body></SOAP-ENV:Envelope>\n')


def xasoap_np(tool):
    """The management namespace xasoap writes."""
    return subprocess.run([tool, "--np"], capture_output=True, text=True, check=True).stdout.strip()


def read_management(tool, np, body, strict=False):
    """Reads an envelope holding `body`; returns (rc, the element written back
    or None). rc is -1 when xasoap printed no code."""
    with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False, encoding="utf-8") as f:
        f.write(ENVELOPE.format(np=np, body=body))
        path = f.name
    try:
        args = [tool, "read", "management", path] + (["--strict"] if strict else [])
        out = subprocess.run(args, capture_output=True, text=True, timeout=60, check=False).stdout
    finally:
        os.unlink(path)
    first, _, rest = out.partition("\n")
    if not first.startswith("rc "):
        return -1, None
    rc = int(first[3:])
    rest = rest.strip()
    return rc, (ET.fromstring(rest) if rc == 0 and rest else None)
