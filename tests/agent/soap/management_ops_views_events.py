#!/usr/bin/python3
"""The management service's view, layout, carousel, panorama, matrix, e-map,
event, action and schedule operation elements, read and written back by
`xasoap read management`.

The member tables below are written by hand from the service's message
descriptions, not from the binding's header: for every element its members in
order with how each is held. From them every element is read with its members
in reverse order (and must be written back in the table's order, with the
same values), and with each member left out in turn (a strict read must fail
with SOAP_OCCURS exactly when the member is required). Then the cases that
are special to these elements.

usage: management_ops_views_events.py XASOAP
"""
import sys
import unittest
import xml.etree.ElementTree as ET

from xasoap_read import read_management, xasoap_np

XASOAP = None
NP = None

SOAP_OK = 0
SOAP_TAG_MISMATCH = 3
SOAP_OCCURS = 44

# How a member is held, with a value for it and whether it is required.
#   u32, i32, u64: numbers held by value (required)
#   val: a record or list held by value (required), written here empty
#   dev: the device identity record DeviceIDItem held by value (required)
#   ptr: a pointer to a record, list or class (optional), written here empty
#   pint: a pointer to a 32-bit signed number (optional)
#   lit: literal XML text (optional)
KINDS = {
    "u32": ("4294967295", True),
    "i32": ("-2147483648", True),
    "u64": ("18446744073709551615", True),
    "val": (None, True),
    "dev": (None, True),
    "ptr": (None, False),
    "pint": ("-7", False),
    "lit": (None, False),
}

LITERAL = '<doc kind="a&amp;b"><part n="1">x &lt; y</part><empty/></doc>'

S = ("sessionId", "u32")
C = ("commitId", "u32")
SERVER = ("serverId", "u64")

# operation: (request members, response members)
VIEWS = {
    "addMatrixs": ([S, C, ("matrixList", "ptr")], [("failList", "ptr")]),
    "getCarouselList": ([S], [("carouselList", "ptr")]),
    "getEMapIconImage": ([S, ("id", "i32")], []),
    "getEMapIconImageIDList": ([S], [("eMapIconImageIDList", "val")]),
    "getEMapImage": ([S, ("id", "i32")], []),
    "getEMapImageIDList": ([S], [("eMapImageIDList", "val")]),
    "getEMapTreeList": ([S], [("eMapTreeList", "ptr")]),
    "getEditLayoutList": ([S], [("editLayoutList", "ptr")]),
    "getFisheyeCalibrateParameterList": ([S, SERVER, ("inputXMLString", "lit")], [("resultXMLString", "lit")]),
    "getMatrixList": ([S], [("matrixList", "ptr")]),
    "getMatrixs": ([S, ("matrixIdList", "ptr")], [("failList", "ptr"), ("matrixList", "ptr")]),
    "getPanoramaList": ([S], [("panoramaList", "ptr")]),
    "getViewLayoutList": ([S], [("viewLayoutList", "ptr")]),
    "getViewProfileTree": ([S, ("type", "i32")], [("viewProfileFolder", "ptr")]),
    "getViewTree": ([S, ("type", "i32")], [("viewFolder", "ptr")]),
    "modifyMatrixs": ([S, C, ("matrixList", "ptr")], [("failList", "ptr")]),
    "removeMatrixs": ([S, C, ("matrixIdList", "ptr")], [("failList", "ptr")]),
    "setCarouselList": ([S, C, ("carouselList", "ptr")], []),
    "setEMapIconImage": ([S, C, ("iconType", "i32"), ("id", "i32")], [("returnId", "pint")]),
    "setEMapImage": ([S, C, ("id", "i32")], [("returnId", "pint")]),
    "setEMapTreeList": ([S, C, ("eMapTreeList", "ptr")], []),
    "setEditLayoutList": ([S, C, ("editLayoutList", "ptr")], []),
    "setMatrixList": ([S, C, ("matrixList", "ptr")], []),
    "setPanoramaList": ([S, C, ("panoramaList", "ptr")], []),
    "setViewProfileTree": ([S, C, ("type", "i32"), ("viewProfileFolder", "ptr")], []),
    "setViewTree": ([S, C, ("type", "i32"), ("viewFolder", "ptr")], []),
}

EVENTS = {
    "addSchedules": ([S, C, ("scheduleList", "ptr")], [("failList", "ptr")]),
    "getChildCameraScheduleList": ([S, SERVER], [("childCameraScheduleList", "ptr")]),
    "getConfigCustomEventList": ([S, SERVER, ("sourceDeviceIdList", "val")],
                                 [("failList", "val"), ("deviceConfigCustomEventList", "val")]),
    "getConfigRecordingSchedule": ([S, ("id", "dev")], [("recordingScheduleSetting", "ptr")]),
    "getCustomEventList": ([S, SERVER, ("sourceDeviceIdList", "val")],
                           [("failList", "val"), ("deviceCustomEventList", "val")]),
    "getEdgeEventList": ([S, SERVER, ("sourceDeviceIdList", "val")],
                         [("failList", "val"), ("deviceEdgeEventList", "val")]),
    "getEventActionItemList": ([S, SERVER, ("deviceIdList", "val")], [("eventActionDeviceList", "val")]),
    "getEventActionPairSetting": ([S, SERVER, ("actionIdList", "val")],
                                  [("failList", "val"), ("eventActionPairList", "val")]),
    "getEventCouplesList": ([S], [("eventCouplesList", "val")]),
    "getScheduleList": ([S], [("scheduleList", "ptr")]),
    "getSchedules": ([S, ("scheduleIdList", "ptr")], [("failList", "ptr"), ("scheduleList", "ptr")]),
    "getSupportedEventActionList": ([S, ("serverIdList", "val")],
                                    [("failList", "val"), ("serverSupportEventActionList", "val")]),
    "getSupportedEventActionListByDeviceType": (
        [S, ("serverIdList", "val")],
        [("failList", "val"), ("serverSupportEventActionListByDeviceType", "val")]),
    "modifyEventActionItems": ([S, C, SERVER, ("eventActionDeviceList", "val")], [("failList", "val")]),
    "modifySchedules": ([S, C, ("scheduleList", "ptr")], [("failList", "ptr")]),
    "removeSchedules": ([S, C, ("scheduleIdList", "ptr")], [("failList", "ptr")]),
    "setConfigCustomEventList": ([S, C, SERVER, ("deviceConfigCustomEventList", "val")], [("failList", "val")]),
    "setConfigRecordingSchedule": ([S, C, ("id", "dev"), ("recordingScheduleSetting", "ptr")], []),
    "setEventActionItemList": ([S, C, SERVER, ("deviceId", "u64"), ("eventActionItemList", "val")], []),
    "setScheduleList": ([S, C, ("scheduleList", "ptr")], []),
    "triggerUpdateEdgeEventList": ([S], []),
}


def elements():
    """Every element of both tables: (element name, members)."""
    for table in (VIEWS, EVENTS):
        for op, (request, response) in sorted(table.items()):
            yield op, request
            yield op + "Response", response


def member_xml(name, kind, strict=False):
    """A member with a value. An empty record may lack members its class
    requires, so for strict reads a pointer member is given as nil (null)."""
    value, _ = KINDS[kind]
    if kind == "ptr" and strict:
        return '<%s xsi:nil="true"/>' % name
    if kind == "dev":
        return '<%s server="18446744073709551615" device="9"/>' % name
    if kind == "lit":
        return "<%s>%s</%s>" % (name, LITERAL, name)
    if value is None:
        return "<%s/>" % name
    return "<%s>%s</%s>" % (name, value, name)


def element_xml(name, content):
    return "<np:%s>%s</np:%s>" % (name, content, name)


def read(body, strict=False):
    """Runs `xasoap read management` on an envelope holding `body`; returns
    the code and the element written back (parsed), or None."""
    rc, written = read_management(XASOAP, NP, body, strict)
    if rc == -1:
        raise AssertionError("xasoap printed no code")
    return rc, written


def children(element):
    return [child.tag for child in element]


class MemberTables(unittest.TestCase):
    """Order, names, values and required members of every element."""

    def test_members_given_in_reverse_are_written_back_in_order_with_their_values(self):
        for name, members in elements():
            with self.subTest(element=name):
                strict_body = element_xml(name, "".join(member_xml(m, k, True) for m, k in reversed(members)))
                self.assertEqual(read(strict_body, True)[0], SOAP_OK)
                rc, written = read(element_xml(name, "".join(member_xml(m, k) for m, k in reversed(members))))
                self.assertEqual(rc, SOAP_OK)
                self.assertEqual(written.tag, "{%s}%s" % (NP, name))
                self.assertEqual(children(written), [m for m, _ in members])
                for (member, kind), child in zip(members, written):
                    value = KINDS[kind][0]
                    if value is not None:
                        self.assertEqual(child.text, value, member)
                    elif kind == "dev":
                        self.assertEqual(child.attrib, {"server": "18446744073709551615", "device": "9"})

    def test_a_strict_read_fails_exactly_without_a_required_member(self):
        for name, members in elements():
            for left_out, kind in members:
                with self.subTest(element=name, left_out=left_out):
                    required = KINDS[kind][1]
                    strict_body = element_xml(
                        name, "".join(member_xml(m, k, True) for m, k in members if m != left_out))
                    self.assertEqual(read(strict_body, True)[0], SOAP_OCCURS if required else SOAP_OK)
                    body = element_xml(name, "".join(member_xml(m, k) for m, k in members if m != left_out))
                    rc, written = read(body)
                    self.assertEqual(rc, SOAP_OK)
                    # A required member read without strictness keeps its
                    # default and is written; an optional one stays absent,
                    # but for literal XML, which is written empty.
                    if required or kind == "lit":
                        self.assertEqual(children(written), [m for m, _ in members])
                        absent = written.find(left_out)
                        if kind in ("u32", "i32", "u64"):
                            self.assertEqual(absent.text, "0")
                        else:
                            self.assertEqual((len(absent), absent.text), (0, None))
                    else:
                        self.assertEqual(children(written), [m for m, _ in members if m != left_out])


class SpecialCases(unittest.TestCase):
    def test_empty_elements(self):
        # (element, strict code): an empty element fails a strict read exactly
        # when one of its members is required; its members at their defaults
        # are written back.
        cases = [
            ("getEMapImageIDListResponse", SOAP_OCCURS, ["eMapImageIDList"]),
            ("getEMapIconImageIDListResponse", SOAP_OCCURS, ["eMapIconImageIDList"]),
            ("getEMapImageResponse", SOAP_OK, []),
            ("setEMapImageResponse", SOAP_OK, []),
            ("getViewTreeResponse", SOAP_OK, []),
            ("getMatrixsResponse", SOAP_OK, []),
            ("addSchedulesResponse", SOAP_OK, []),
            ("getSchedulesResponse", SOAP_OK, []),
            ("setConfigCustomEventListResponse", SOAP_OCCURS, ["failList"]),
            ("getEventActionPairSettingResponse", SOAP_OCCURS, ["failList", "eventActionPairList"]),
            ("getFisheyeCalibrateParameterListResponse", SOAP_OK, ["resultXMLString"]),
            ("triggerUpdateEdgeEventListResponse", SOAP_OK, []),
        ]
        for name, strict_rc, written_children in cases:
            with self.subTest(element=name):
                body = "<np:%s/>" % name
                self.assertEqual(read(body, True)[0], strict_rc)
                rc, written = read(body)
                self.assertEqual(rc, SOAP_OK)
                self.assertEqual(children(written), written_children)
                for child in written:
                    self.assertEqual((len(child), child.text), (0, None), child.tag)

    def test_an_empty_picture_list_satisfies_a_strict_read(self):
        for name, member in (("getEMapImageIDListResponse", "eMapImageIDList"),
                             ("getEMapIconImageIDListResponse", "eMapIconImageIDList")):
            with self.subTest(element=name):
                self.assertEqual(read(element_xml(name, "<%s/>" % member), True)[0], SOAP_OK)

    def test_picture_lists_keep_their_items(self):
        body = element_xml("getEMapIconImageIDListResponse",
                           "<eMapIconImageIDList><item><imageType>4</imageType><iconType>3</iconType>"
                           "<size>2</size><id>1</id></item><item><id>-5</id></item></eMapIconImageIDList>")
        rc, written = read(body, False)
        self.assertEqual(rc, SOAP_OK)
        items = written.findall("eMapIconImageIDList/item")
        self.assertEqual([children(item) for item in items], [["id", "size", "iconType", "imageType"]] * 2)
        self.assertEqual([c.text for c in items[0]], ["1", "2", "3", "4"])
        self.assertEqual([c.text for c in items[1]], ["-5", "0", "0", "0"])

    def test_a_child_of_a_memberless_element_is_skipped_lax_and_refused_strict(self):
        for name in ("getEMapImageResponse", "getEMapIconImageResponse", "setViewTreeResponse",
                     "triggerUpdateEdgeEventListResponse", "setEventActionItemListResponse"):
            with self.subTest(element=name):
                body = element_xml(name, "<picture><bytes>1</bytes></picture>")
                self.assertEqual(read(body, True)[0], SOAP_TAG_MISMATCH)
                rc, written = read(body)
                self.assertEqual(rc, SOAP_OK)
                self.assertEqual(children(written), [])

    def test_return_id_absent_nil_or_given(self):
        for name in ("setEMapImageResponse", "setEMapIconImageResponse"):
            for content, expected in (("", []), ('<returnId xsi:nil="true"/>', []),
                                      ("<returnId>42</returnId>", ["42"])):
                with self.subTest(element=name, content=content):
                    for strict in (False, True):
                        rc, written = read(element_xml(name, content), strict)
                        self.assertEqual(rc, SOAP_OK)
                        self.assertEqual([c.text for c in written.findall("returnId")], expected)

    def test_literal_xml_travels_as_markup(self):
        cases = [
            ("getFisheyeCalibrateParameterList", "<sessionId>1</sessionId><serverId>2</serverId>",
             "inputXMLString"),
            ("getFisheyeCalibrateParameterListResponse", "", "resultXMLString"),
        ]
        for name, before, member in cases:
            with self.subTest(element=name):
                rc, written = read(element_xml(name, before + "<%s>%s</%s>" % (member, LITERAL, member)), True)
                self.assertEqual(rc, SOAP_OK)
                doc = written.find(member + "/doc")
                self.assertIsNotNone(doc, ET.tostring(written))
                self.assertEqual(doc.attrib, {"kind": "a&b"})
                self.assertEqual(doc.find("part").text, "x < y")
                self.assertEqual(doc.find("part").attrib, {"n": "1"})
                self.assertIsNotNone(doc.find("empty"))
                # An empty member is an empty text; left out it is null,
                # which is written as an empty element too.
                for content in ("<%s/>" % member, ""):
                    rc, written = read(element_xml(name, before + content), True)
                    self.assertEqual(rc, SOAP_OK)
                    self.assertEqual((len(written.find(member)), written.find(member).text), (0, None))

    def test_members_that_share_a_name_differ_by_element(self):
        # "failList" is optional in the schedule responses and required in the
        # event responses; "scheduleList" is a list of schedules in one
        # element and a list of ordered items in another.
        self.assertEqual(read("<np:removeSchedulesResponse/>", True)[0], SOAP_OK)
        self.assertEqual(read("<np:modifyEventActionItemsResponse/>", True)[0], SOAP_OCCURS)
        for name, item in (("setScheduleList", "SysConfigBasicSimpleItem"),
                           ("getScheduleListResponse", "SysConfigReadBasicSimpleItem")):
            with self.subTest(element=name):
                session = "" if name.endswith("Response") else "<sessionId>1</sessionId><commitId>2</commitId>"
                body = element_xml(name, session + '<scheduleList><item xsi:type="%s"><id>5</id><order>6</order>'
                                   "</item></scheduleList>" % item)
                rc, written = read(body)
                self.assertEqual(rc, SOAP_OK)
                entry = written.find("scheduleList/item")
                self.assertEqual(entry.find("name") is None, item == "SysConfigBasicSimpleItem")
                self.assertEqual([entry.find("id").text, entry.find("order").text], ["5", "6"])

    def test_device_identity_is_written_as_attributes(self):
        body = element_xml("getConfigRecordingSchedule",
                           '<id device="3" server="4"/><sessionId>1</sessionId>')
        rc, written = read(body, True)
        self.assertEqual(rc, SOAP_OK)
        self.assertEqual(children(written), ["sessionId", "id"])
        self.assertEqual(written.find("id").attrib, {"server": "4", "device": "3"})


if __name__ == "__main__":
    XASOAP = sys.argv.pop(1)
    NP = xasoap_np(XASOAP)
    unittest.main()
