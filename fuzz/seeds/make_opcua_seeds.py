#!/usr/bin/env python3
"""Writes the seeds of the OPC UA client's fuzz targets: the server's side of an anonymous scan
over security None (two variables, a continuation point, a data type two levels below a built-in
one), as service response bodies for fuzz_opcua_responses and as the whole framed stream for
fuzz_opcua_conversation. Run from the repository's root."""
import struct

URL = "opc.tcp://127.0.0.1:4840"
NONE_URI = "http://opcfoundation.org/UA/SecurityPolicy#None"


def h(text):
    return bytes.fromhex(text.replace("|", " "))


def s(text):
    b = text.encode()
    return struct.pack("<i", len(b)) + b


def u32(v):
    return struct.pack("<I", v)


RH = bytes(24)   # response header: timestamp, handle, Good, no diagnostics, strings or header
NODE_A = h("03 01 00 01 00 00 00 41")
NODE_10 = h("01 01 0A 00")
NODE_G = h("04 01 00 91 2B 96 72 75 FA E6 4A 8D 28 B4 04 DC 7D AF 63")
NODE_3000 = h("01 01 B8 0B")


def ref(target, name, node_class):
    return h("00 2F 01") + target + h("01 00") + s(name) + h("02") + s(name) + u32(node_class) + h("00 3F")


bodies = [
    # OpenSecureChannel: channel 7, token 3, lifetime 3600000 ms
    h("01 00 C1 01") + RH + h("00 00 00 00 07 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 80 EE 36 00 FF FF FF FF"),
    # GetEndpoints: one endpoint, None, anonymous and user name tokens
    h("01 00 AF 01") + RH + h("01 00 00 00") + s(URL) + s("urn:fake") + h("FF FF FF FF 02") + s("Fake") +
    h("00 00 00 00 FF FF FF FF FF FF FF FF 00 00 00 00 FF FF FF FF 01 00 00 00") + s(NONE_URI) +
    h("02 00 00 00") + s("anon") + h("00 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF") +
    s("user") + h("01 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF") +
    s("http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary") + h("00"),
    # CreateSession
    h("01 00 D0 01") + RH + h("01 01 62 00 01 01 63 00 00 00 00 00 00 4C ED 40 FF FF FF FF FF FF FF FF "
                             "00 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF 00 00 00 00"),
    # ActivateSession
    h("01 00 D6 01") + RH + h("FF FF FF FF 00 00 00 00 00 00 00 00"),
    # Read of the operation limits: 4 per Read, 2 per Browse
    h("01 00 7A 02") + RH + h("03 00 00 00 01 07 04 00 00 00 01 07 02 00 00 00 01 05 00 00 00 00 00 00"),
    # Browse of the Objects folder: A and a continuation point
    h("01 00 12 02") + RH + h("01 00 00 00 00 00 00 00") + s("cp1") + h("01 00 00 00") + ref(NODE_A, "A", 2) +
    h("00 00 00 00"),
    # BrowseNext: an object, A again, a node on another server
    h("01 00 18 02") + RH + h("01 00 00 00 00 00 00 00 FF FF FF FF 03 00 00 00") + ref(NODE_10, "B", 1) +
    ref(NODE_A, "A", 2) + ref(h("41 01 0B 00 01 00 00 00"), "C", 2) + h("00 00 00 00"),
    # Browse of A and the object: the object holds G
    h("01 00 12 02") + RH + h("02 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 FF FF FF FF "
                             "01 00 00 00") + ref(NODE_G, "G", 2) + h("00 00 00 00"),
    # Browse of G: unknown node
    h("01 00 12 02") + RH + h("01 00 00 00 00 00 34 80 FF FF FF FF FF FF FF FF 00 00 00 00"),
    # Read of the attributes, two requests
    h("01 00 7A 02") + RH + h("04 00 00 00 01 15 02") + s("Alpha") + h("01 11 00 0B 01 03 03 01 15 02") +
    s("Gamma") + h("00 00 00 00"),
    h("01 00 7A 02") + RH + h("02 00 00 00 01 11") + NODE_3000 + h("05 03 01 00 00 00 00 00 00 00 00 00 00 00 00"),
    # Supertypes of ns=1;i=3000: UtcTime, then DateTime
    h("01 00 12 02") + RH + h("01 00 00 00 00 00 00 00") + s("cp2") +
    h("01 00 00 00 00 00 00 01 00 26 01 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00"),
    h("01 00 18 02") + RH + h("01 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00"),
    h("01 00 12 02") + RH + h("01 00 00 00 00 00 00 00 FF FF FF FF 01 00 00 00 00 00 00 00 0D 00 00 "
                             "FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00"),
    # CloseSession
    h("01 00 DC 01") + RH,
]

for first, name in ((b"\x00", "anonymous_scan"), (b"\x01", "user_name_scan")):
    with open(f"fuzz/seeds/opcua_responses/{name}", "wb") as f:
        f.write(first + b"@@NEXT@@".join(bodies))

stream = h("41 43 4B 46 1C 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00")
opn = h("07 00 00 00") + s(NONE_URI) + h("FF FF FF FF FF FF FF FF") + u32(50) + u32(1) + bodies[0]
stream += b"OPNF" + u32(8 + len(opn)) + opn
for i, body in enumerate(bodies[1:]):
    msg = h("07 00 00 00 03 00 00 00") + u32(51 + i) + u32(2 + i) + body
    stream += b"MSGF" + u32(8 + len(msg)) + msg
with open("fuzz/seeds/opcua_conversation/anonymous_scan", "wb") as f:
    f.write(b"\x00" + stream)
