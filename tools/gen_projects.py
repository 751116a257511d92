#!/usr/bin/env python3
"""Writes many varied project folders for comparing two builds of swx9k41-cli.

Each folder holds some of ParGen.xml, OPC_UA_Client.xml, SDO_Server_CANopen.xml,
SDO_Client_CANopen.xml and PDO_CANopen.xml. Most files are what the editors write (valid values,
every element and attribute); the rest stray in the ways hand-edited files do: numbers in hex or
out of range, missing elements and attributes, unknown display texts, non-ASCII texts, files that
are not well-formed, missing sections, tables with more rows than the device holds, OPC UA areas
that do not fit. The same seed always gives the same folders.

usage: gen_projects.py OUT_DIR [--count N] [--seed S]
"""
import argparse
import os
import random
from xml.sax.saxutils import quoteattr, escape

AUTHORIZATIONS = ["Anonymous", "Username and Password", "Certificate"]
SECURITY_TYPES = ["None", "Sign", "Sign and Encrypt"]
SECURITY_POLICIES = ["None", "Basic 128 RSA 15", "Basic 256", "Basic 256 SHA 256",
                     "AES 128 SHA 256 RSA OAEP", "AES 256 SHA 256 RSA PSS"]
NODE_TYPES = ["Numeric", "String", "Guid", "ByteString"]
VAR_TYPES = ["Boolean", "Int8", "UInt8", "Int16", "UInt16", "Int32", "UInt32", "Int64", "UInt64",
             "Float", "Double", "String", "DateTime", "Guid", "ByteString"]
TEXTS = ["", "a", "line 1", "Zähler", "x" * 40, "<&>\"'", "tab\there", "€uro", "ÿ", "multi\nline",
         "  padded  ", "日本"]


class Gen:
    def __init__(self, rnd):
        self.r = rnd
        # Per project: whether values may be junk (no number at all) and structure may break.
        self.broken = False

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    # A number as text: mostly in range, sometimes hex, signed or out of range, and in a broken
    # project sometimes blank, too wide or no number at all.
    def num(self, lo, hi, stray=0.15):
        r = self.r
        if self.chance(stray):
            if self.broken and self.chance(0.3):
                return self.pick(["", "abc", "5 ", "2147483648", "-2147483649", "99999999999", "1.5",
                                  "4294967296", "0x"])
            return self.pick([" 5", "-1", str(hi + 1), str(lo - 1), "0x7FFFFFFF", "-2147483648", "$FF",
                              "x10", "0X1f", "+7", "$7fffffff"])
        v = r.randint(lo, hi)
        form = r.random()
        if form < 0.15:
            return "0x%X" % v if v >= 0 else str(v)
        if form < 0.2:
            return "$%x" % v if v >= 0 else str(v)
        return str(v)

    def text(self):
        return self.pick(TEXTS) if self.chance(0.6) else "t%d" % self.r.randint(0, 9999)

    def flag(self, yes="1", no="0"):
        if self.chance(0.05):
            return self.pick(["true", "", "Y", "01", " 1"])
        return yes if self.chance(0.5) else no

    # ---- ParGen.xml ------------------------------------------------------------------------

    def par_gen(self):
        elems = []

        def add(name, value):
            if self.chance(0.93):  # sometimes an element is missing
                elems.append("  <%s>%s</%s>" % (name, escape(value), name))

        for prefix, lo_hi in [("OPC_UA_Client_IP", (0, 255)), ("OPC_UA_Client_SM", (0, 255)),
                              ("OPC_UA_Client_GAT", (0, 255))]:
            for i in range(1, 5):
                add("%s%d" % (prefix, i), self.num(*lo_hi))
        add("OPC_UA_Client_EN_GAT", self.flag())
        add("Eth_Conn_Device_Name", self.text())
        add("Eth_Conn_DHCP_Cable", self.flag())
        add("Eth_Conn_DHCP_WiFi", self.flag())
        add("Eth_Conn_Enable_DNS", self.flag())
        for prefix in ["Eth_Conn_Primary_DNS", "Eth_Conn_Secondary_DNS"]:
            for i in range(1, 5):
                add("%s%d" % (prefix, i), self.num(0, 255))
        add("CANopen_IDDev", self.num(1, 127))
        add("CANopen_BAUDRATE", self.num(0, 9))
        add("CANopen_Set_Operational", self.flag())
        add("CANopen_Network_Start", self.flag())
        add("CANopen_Delay", self.num(0, 255))
        add("CANopen_SDO_TimeOut", self.num(0, 100000))
        add("NTP_Server_URL", self.pick(["pool.ntp.example", "", "192.168.1.1", "ntp-ü.example", "n" * 70]))
        add("NTP_Poll_Time", self.num(0, 10000000))
        self.r.shuffle(elems) if self.chance(0.1) else None
        body = "<Par_Gen>\n" + "\n".join(elems) + "\n</Par_Gen>\n<!--SW_VERSION = 1.000-->\n"
        return self.maybe_damaged(body)

    # ---- OPC_UA_Client.xml -----------------------------------------------------------------

    def guid_text(self):
        r = self.r
        g = "%08X-%04X-%04X-%04X-%012X" % (r.getrandbits(32), r.getrandbits(16), r.getrandbits(16),
                                            r.getrandbits(16), r.getrandbits(48))
        k = r.random()
        if k < 0.2:
            return g.lower()
        if k < 0.3:
            return "1-2-3"
        if k < 0.35:
            return g[:34]
        if k < 0.4:
            return "{" + g + "}"
        return g

    def node_id(self, node_type):
        base = node_type.strip().upper()
        if base == "NUMERIC":
            return self.pick([str(self.r.randint(0, 100000)), "4294967295", "4294967296", "-1", "abc",
                              "0x10", str(self.r.randint(0, 2**32 - 1))])
        if base == "GUID":
            return self.guid_text()
        return self.pick(["Line1.Speed", "", "ns=2;s=x", "AQID", "Ä-Ö", "s" * 60, "a<b>&c"])

    def variable(self, read, stray):
        g = self
        node_type = g.pick(NODE_TYPES)
        if g.chance(0.08):
            node_type = g.pick(["numeric", "STRING", "guid", "Bytes", "", " String "])
        var_type = g.pick(VAR_TYPES)
        if g.chance(0.08):
            var_type = g.pick(["uint16", "STRING", "bytestring", "Word", "", " Int32"])
        attrs = [
            ("Enable", "1" if g.chance(0.85) else g.pick(["0", "", "true"])),
            ("DisplayName", g.text()),
            ("NodeType", node_type),
            ("NodeID", g.node_id(node_type)),
            ("VarType", var_type),
            ("NameSpaceIndex", g.num(0, 65535, 0.05 if stray else 0)),
            ("VarArray", (g.pick(["Variable", "Array"]) if g.chance(0.9) else g.pick(["array", "", "Var", "ARRAY"]))
             if read else "Var"),
            ("Start", g.num(0, 40, 0.1) if read else "0"),
            ("Length", g.num(0, 40, 0.1) if read else "0"),
            ("OnChange", "0" if read else g.flag()),
            ("OnCMD", "0" if read else g.flag()),
            ("OnTimer", "0" if read else g.flag()),
            ("Time", g.num(1, 100000, 0.1 if stray else 0.02) if read or g.chance(0.7) else ""),
            ("Position", g.num(0, 1499, 0.1 if stray else 0.01)),
            ("StartBit", g.num(0, 7, 0.08)),
            ("Swap", g.flag()),
            ("Swap_Word", g.flag()),
            ("Swap_All", g.flag()),
            ("Mnemonic", g.text()),
        ]
        if self.broken and g.chance(0.1):  # an attribute missing (optional or required)
            del attrs[g.r.randrange(len(attrs))]
        return "<Variable " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs) + "/>"

    def server(self, stray, big=False):
        g = self
        auth = g.pick(AUTHORIZATIONS) if g.chance(0.9) else g.pick(["anonymous", "", "Token"])
        attrs = [
            ("Enable", "1" if g.chance(0.8) else "0"),
            ("ServerAddress", g.pick(["opc.tcp://127.0.0.1:4840", "opc.tcp://plc-ü:4841/x", "", "opc.tcp://h"])),
            ("Authorization", auth),
            ("UserName", g.text() if g.chance(0.5) else ""),
            ("Password", g.text() if g.chance(0.5) else ""),
            ("Certificate", g.pick(["", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----", "cert.der"])),
            ("PrivateKey", g.pick(["", "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----", "key.pem"])),
            ("SecurityType", g.pick(SECURITY_TYPES) if g.chance(0.9) else g.pick(["sign", "", "Encrypt"])),
            ("SecurityPolicy", g.pick(SECURITY_POLICIES) if g.chance(0.9) else g.pick(["Basic256", "", "none"])),
            ("Mnemonic", g.text()),
        ]
        n_read = g.r.randint(200, 1024) if big else g.r.choice([0, 0, 1, 2, 3, 5, 8, 13])
        n_write = g.r.randint(0, 200) if big else g.r.choice([0, 1, 2, 4, 7])
        reads = "\n".join("          " + g.variable(True, stray) for _ in range(n_read))
        writes = "\n".join("          " + g.variable(False, stray) for _ in range(n_write))
        parts = ["    <OPC_UA_Server " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs) + ">",
                 "      <OPC_UA_Variables>",
                 "        <OPC_UA_Read_Var>\n" + reads + "\n        </OPC_UA_Read_Var>",
                 "        <OPC_UA_Write_Var>\n" + writes + "\n        </OPC_UA_Write_Var>",
                 "      </OPC_UA_Variables>",
                 "    </OPC_UA_Server>"]
        if self.broken and g.chance(0.1):  # a structure element missing
            parts[g.pick([2, 3])] = ""
        return "\n".join(p for p in parts if p)

    def opcua_client(self, stray):
        big = self.chance(0.04)
        # A big list may or may not fit the device's room for the area.
        n = self.r.choice([1, 2, 3]) if big else self.r.choice([0, 1, 1, 2, 3, 4])
        servers = "\n".join(self.server(stray, big) for _ in range(n))
        body = "<OPC_UA_Client>\n  <OPC_UA_Server_List>\n" + servers + "\n  </OPC_UA_Server_List>\n</OPC_UA_Client>\n"
        if self.chance(0.1):
            body = '<?xml version="1.0" encoding="UTF-8"?>\n' + body
        if self.broken and self.chance(0.05):
            body = body.replace("<OPC_UA_Server_List>", "<Server_List>").replace("</OPC_UA_Server_List>", "</Server_List>")
        return self.maybe_damaged(body)

    # ---- rule files ------------------------------------------------------------------------

    def positions(self, count, stray):
        return [self.num(0, 1499, 0.08 if stray else 0.0) for _ in range(count)]

    def sdo_row(self, client, write, stray):
        g = self
        nbyte = g.pick(["1", "2", "4"])
        if stray and g.chance(0.15):
            nbyte = g.pick(["3", "0", "8", "-1", "0x2"] + (["", "x"] if self.broken else []))
        attrs = []
        if client:
            attrs.append(("Device_ID", g.num(1, 127, 0.1 if stray else 0)))
        attrs += [("Index", g.num(0x1000 if client else 0x2000, 0xFFFF if client else 0x5FFF, 0.1 if stray else 0)),
                  ("SubIndex", g.num(0, 255, 0.08 if stray else 0)),
                  ("NByte", nbyte)]
        if client:
            attrs.append(("Poll_Time", g.num(0 if write else 1, 100000000, 0.1 if stray else 0)))
            if write:
                attrs.append(("On_Change", g.pick(["Y", "N", "", "y"])))
        for i, p in enumerate(self.positions(4, stray)):
            attrs.append(("Address_B%d" % (i + 1), p))
        attrs.append(("Mnemonic", g.text()))
        if self.broken and g.chance(0.05):
            del attrs[g.r.randrange(len(attrs))]
        return "<row " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs) + "/>"

    def pdo_row(self, transmit, stray):
        g = self
        attrs = [("COB-ID", g.num(0, 0x7FF, 0.1 if stray else 0)),
                 ("Dimension", g.num(1, 8, 0.1 if stray else 0))]
        for i, p in enumerate(self.positions(8, stray)):
            attrs.append(("Address_B%d" % (i + 1), p))
        if transmit:
            attrs += [("Send_Time", g.num(0, 100000000, 0.1 if stray else 0)), ("On_Change", g.pick(["Y", "N", ""]))]
        else:
            attrs.append(("TimeOut", g.num(0, 65535, 0.1 if stray else 0)))
        attrs.append(("Mnemonic", g.text()))
        if self.broken and g.chance(0.05):
            del attrs[g.r.randrange(len(attrs))]
        return "<row " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attrs) + "/>"

    def rule_file(self, root, sections, row, capacity, stray):
        parts = ["<%s>" % root]
        for name, kind in sections:
            if self.broken and self.chance(0.1):
                continue  # a section missing
            if self.broken and self.chance(0.1):
                n = capacity + 1  # more rows than the table holds
            elif self.chance(0.05):
                n = capacity
            else:
                n = self.r.choice([0, 1, 2, 3, 5, 9, 17])
            rows = "\n".join("    " + row(kind, stray) for _ in range(n))
            parts.append("  <%s>\n%s\n  </%s>" % (name, rows, name) if n else "  <%s/>" % name)
        parts.append("</%s>\n<!--SW_VERSION = 1.000-->\n" % root)
        return self.maybe_damaged("\n".join(parts))

    def maybe_damaged(self, body):
        if self.broken and self.chance(0.1):
            return body[: len(body) // 2]  # not well-formed
        return body

    # ---- a project -------------------------------------------------------------------------

    def project(self):
        # Half the projects are as the editors write them, a third stray in values, the rest break.
        kind = self.r.random()
        stray = kind >= 0.5
        self.broken = kind >= 0.85
        files = {}
        if self.chance(0.85):
            files["ParGen.xml"] = self.par_gen()
        if self.chance(0.85):
            files["OPC_UA_Client.xml"] = self.opcua_client(stray)
        if self.chance(0.7):
            files["SDO_Server_CANopen.xml"] = self.rule_file(
                "SDO_Server_CANopen", [("SDO_Read", False), ("SDO_Write", True)],
                lambda w, s: self.sdo_row(False, w, s), 512, stray)
        if self.chance(0.7):
            files["SDO_Client_CANopen.xml"] = self.rule_file(
                "SDO_Client_CANopen", [("SDO_Read", False), ("SDO_Write", True)],
                lambda w, s: self.sdo_row(True, w, s), 256, stray)
        if self.chance(0.7):
            files["PDO_CANopen.xml"] = self.rule_file(
                "PDO_CANopen", [("Receive_PDO", False), ("Transmit_PDO", True)],
                lambda t, s: self.pdo_row(t, s), 128, stray)
        return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out")
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=9)
    args = ap.parse_args()
    gen = Gen(random.Random(args.seed))
    os.makedirs(args.out, exist_ok=True)
    for i in range(args.count):
        folder = os.path.join(args.out, "gen%04d" % i)
        os.makedirs(folder, exist_ok=True)
        for name, text in gen.project().items():
            with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    print("%d projects in %s" % (args.count, args.out))


if __name__ == "__main__":
    main()
