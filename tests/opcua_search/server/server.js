// OPC UA test server for the opcua_search interop tests and benchmark.
//
//   node server.js --port P --pki DIR [--max-read N] [--max-browse N]
//                  [--max-cp N] [--hide-limits] [--bench N] [--lifetime S]
//                  [--nonce-length N]
//
// --hide-limits: the OperationLimits variables read 0 (no limit) while the
// server still enforces the limits, as some servers do.
//
// --nonce-length: the secure channel nonce the server sends is at least N
// bytes long under every policy (other server stacks send 32 bytes where a
// policy needs only 16).
//
// Listens on 127.0.0.1 only, prints "LISTENING <port>" when ready and ends by
// itself after --lifetime seconds (default 600) or when its stdin closes.
"use strict";

const path = require("path");
const {
    OPCUAServer, OPCUACertificateManager, Variant, DataType, MessageSecurityMode, SecurityPolicy,
    makeAccessLevelFlag, coerceNodeId, VariantArrayType,
} = require("node-opcua");

function arg(name, fallback) {
    const i = process.argv.indexOf(name);
    return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const port = parseInt(arg("--port", "0"), 10);
const pki = arg("--pki", path.join(__dirname, "pki"));
const maxRead = parseInt(arg("--max-read", "0"), 10);
const maxBrowse = parseInt(arg("--max-browse", "0"), 10);
const maxCp = parseInt(arg("--max-cp", "0"), 10);
const bench = parseInt(arg("--bench", "0"), 10);
const lifetime = parseInt(arg("--lifetime", "600"), 10);
const hideLimits = process.argv.includes("--hide-limits");
const nonceLength = parseInt(arg("--nonce-length", "0"), 10);

if (nonceLength > 0) {
    // The server takes the length of the nonce it makes from the policy's crypto factory, and
    // checks the client's nonce against the same figure: only the nonce it makes grows.
    const { getCryptoFactory } = require("node-opcua-secure-channel");
    for (const policy of [SecurityPolicy.Basic128Rsa15, SecurityPolicy.Basic256, SecurityPolicy.Basic256Sha256,
                          SecurityPolicy.Aes128_Sha256_RsaOaep, SecurityPolicy.Aes256_Sha256_RsaPss]) {
        const factory = getCryptoFactory(policy);
        const own = factory.symmetricKeyLength;
        Object.defineProperty(factory, "symmetricKeyLength", {
            get: () => (/make_serverNonce/.test(new Error().stack) ? Math.max(own, nonceLength) : own),
        });
    }
}

function buildTestSpace(addressSpace) {
    // A namespace of its own, so that the tests can compare it exactly.
    const ns = addressSpace.registerNamespace("urn:swx9k41:opcua-search-test");
    const objects = addressSpace.rootFolder.objects;
    const root = ns.addFolder(objects, { browseName: "Test", nodeId: "s=Test" });

    // One scalar of every built-in type from Boolean to ByteString.
    const scalars = ns.addFolder(root, { browseName: "Scalars", nodeId: "s=Scalars" });
    const samples = [
        ["Boolean", true], ["SByte", -5], ["Byte", 200], ["Int16", -300], ["UInt16", 60000],
        ["Int32", -70000], ["UInt32", 4000000000], ["Int64", [0, 5]], ["UInt64", [1, 7]],
        ["Float", 1.5], ["Double", 2.25], ["String", "text"], ["DateTime", new Date(0)],
        ["Guid", "72962B91-FA75-4AE6-8D28-B404DC7DAF63"], ["ByteString", Buffer.from("abc")],
    ];
    for (const [type, value] of samples) {
        ns.addVariable({
            componentOf: scalars, browseName: type, nodeId: "s=Scalar." + type, dataType: type,
            value: new Variant({ dataType: DataType[type], arrayType: VariantArrayType.Scalar, value }),
        });
    }

    // The four kinds of node identifier.
    const ids = ns.addFolder(root, { browseName: "Ids", nodeId: "s=Ids" });
    const idSpecs = [
        ["NumericId", "i=5001"],
        ["StringId", "s=Ids.String Id"],
        ["GuidId", "g=1E2D3C4B-5A69-7887-96A5-B4C3D2E1F001"],
        ["ByteStringId", "b=" + Buffer.from("opaque").toString("base64")],
        ["BinaryId", "b=" + Buffer.from([0x00, 0x01, 0xFE]).toString("base64")],
    ];
    for (const [name, id] of idSpecs) {
        ns.addVariable({
            componentOf: ids, browseName: name, nodeId: id, dataType: "UInt16",
            value: new Variant({ dataType: DataType.UInt16, value: 7 }),
        });
    }

    // Access levels.
    const access = ns.addFolder(root, { browseName: "Access", nodeId: "s=Access" });
    const levels = [
        ["ReadOnly", "CurrentRead"], ["WriteOnly", "CurrentWrite"], ["ReadWrite", "CurrentRead | CurrentWrite"],
    ];
    for (const [name, level] of levels) {
        ns.addVariable({
            componentOf: access, browseName: name, nodeId: "s=Access." + name, dataType: "Int32",
            accessLevel: makeAccessLevelFlag(level), userAccessLevel: makeAccessLevelFlag(level),
            value: new Variant({ dataType: DataType.Int32, value: 1 }),
        });
    }

    // Arrays, a structure and types derived from built-in types.
    const misc = ns.addFolder(root, { browseName: "Misc", nodeId: "s=Misc" });
    ns.addVariable({
        componentOf: misc, browseName: "DoubleArray", nodeId: "s=Misc.DoubleArray", dataType: "Double", valueRank: 1,
        arrayDimensions: [3], value: new Variant({ dataType: DataType.Double, value: [1, 2, 3] }),
    });
    ns.addVariable({
        componentOf: misc, browseName: "StringArray", nodeId: "s=Misc.StringArray", dataType: "String", valueRank: 1,
        arrayDimensions: [2], value: new Variant({ dataType: DataType.String, value: ["a", "b"] }),
    });
    ns.addVariable({
        componentOf: misc, browseName: "Range", nodeId: "s=Misc.Range", dataType: "Range",
        value: new Variant({ dataType: DataType.ExtensionObject,
                             value: addressSpace.constructExtensionObject(coerceNodeId("i=884"), { low: 1, high: 2 }) }),
    });
    ns.addVariable({
        componentOf: misc, browseName: "Timestamp", nodeId: "s=Misc.Timestamp", dataType: "UtcTime",
        value: new Variant({ dataType: DataType.DateTime, value: new Date(0) }),
    });
    ns.addVariable({
        componentOf: misc, browseName: "Period", nodeId: "s=Misc.Period", dataType: "Duration",
        value: new Variant({ dataType: DataType.Double, value: 100 }),
    });
    ns.addVariable({
        componentOf: misc, browseName: "State", nodeId: "s=Misc.State", dataType: "ServerState",
        value: new Variant({ dataType: DataType.Int32, value: 0 }),
    });
    ns.addVariable({
        componentOf: misc, browseName: "Text", nodeId: "s=Misc.Text", dataType: "LocalizedText",
        value: new Variant({ dataType: DataType.LocalizedText, value: { text: "hello" } }),
    });

    // Nested folders; the deepest variable is also organised by a second folder.
    let folder = root;
    for (let level = 1; level <= 6; level++) {
        folder = ns.addFolder(folder, { browseName: "Level" + level, nodeId: "s=Level" + level });
    }
    const deep = ns.addVariable({
        componentOf: folder, browseName: "Deep", nodeId: "s=Deep", dataType: "Double",
        value: new Variant({ dataType: DataType.Double, value: 3 }),
    });
    const shortcut = ns.addFolder(root, { browseName: "Shortcut", nodeId: "s=Shortcut" });
    shortcut.addReference({ referenceType: "Organizes", nodeId: deep.nodeId });

    // A folder wider than one browse answer, for continuation points.
    const wide = ns.addFolder(root, { browseName: "Wide", nodeId: "s=Wide" });
    for (let i = 0; i < 60; i++) {
        ns.addVariable({
            componentOf: wide, browseName: "W" + i, nodeId: "s=Wide." + i, dataType: "Int16",
            value: new Variant({ dataType: DataType.Int16, value: i }),
        });
    }
}

function buildBenchSpace(addressSpace, count) {
    const ns = addressSpace.getOwnNamespace();
    const root = ns.addFolder(addressSpace.rootFolder.objects, { browseName: "Bench", nodeId: "s=Bench" });
    const perFolder = 100;
    let folder = null;
    for (let i = 0; i < count; i++) {
        if (i % perFolder === 0) {
            folder = ns.addFolder(root, { browseName: "F" + i / perFolder, nodeId: "s=Bench.F" + i / perFolder });
        }
        ns.addVariable({
            componentOf: folder, browseName: "V" + i, nodeId: "s=Bench.V" + i, dataType: "Double",
            value: new Variant({ dataType: DataType.Double, value: i }),
        });
    }
}

async function main() {
    const serverCertificateManager = new OPCUACertificateManager({
        rootFolder: path.join(pki, "server"), automaticallyAcceptUnknownCertificate: true,
    });
    const userCertificateManager = new OPCUACertificateManager({
        rootFolder: path.join(pki, "user"), automaticallyAcceptUnknownCertificate: true,
    });
    await serverCertificateManager.initialize();
    await userCertificateManager.initialize();

    const operationLimits = {};
    if (maxRead > 0) operationLimits.maxNodesPerRead = maxRead;
    if (maxBrowse > 0) operationLimits.maxNodesPerBrowse = maxBrowse;
    const serverCapabilities = { operationLimits };
    if (maxCp > 0) serverCapabilities.maxBrowseContinuationPoints = maxCp;

    const server = new OPCUAServer({
        port, host: "127.0.0.1", hostname: "127.0.0.1",
        serverCertificateManager, userCertificateManager,
        securityModes: [MessageSecurityMode.None, MessageSecurityMode.Sign, MessageSecurityMode.SignAndEncrypt],
        securityPolicies: [SecurityPolicy.None, SecurityPolicy.Basic128Rsa15, SecurityPolicy.Basic256,
                           SecurityPolicy.Basic256Sha256, SecurityPolicy.Aes128_Sha256_RsaOaep,
                           SecurityPolicy.Aes256_Sha256_RsaPss],
        allowAnonymous: true,
        userManager: { isValidUser: (user, password) => user === "operator" && password === "secret" },
        serverCapabilities,
        maxConnectionsPerEndpoint: 100,
        registerServerMethod: 1,
    });
    await server.initialize();
    if (bench > 0) buildBenchSpace(server.engine.addressSpace, bench);
    else buildTestSpace(server.engine.addressSpace);
    if (hideLimits) {
        for (const id of ["i=11705", "i=11710"]) {
            server.engine.addressSpace.findNode(id).bindVariable({
                get: () => new Variant({ dataType: DataType.UInt32, value: 0 }),
            }, true);
        }
    }
    await server.start();
    process.stdout.write("LISTENING " + server.endpoints[0].port + "\n");

    const stop = async () => {
        try { await server.shutdown(0); } catch (e) { /* already stopping */ }
        process.exit(0);
    };
    setTimeout(stop, lifetime * 1000).unref();
    process.stdin.on("end", stop);
    process.stdin.on("error", stop);
    process.stdin.resume();
    process.on("SIGTERM", stop);
    process.on("SIGINT", stop);
}

main().catch((err) => {
    process.stderr.write("server failed: " + (err && err.stack ? err.stack : err) + "\n");
    process.exit(1);
});
