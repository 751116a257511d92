// The same scan as opcua_search, done with node-opcua's own client: connect,
// read the operation limits, browse from the Objects folder along hierarchical
// references in batches as large as the limits allow (BrowseNext for
// continuation points), read DisplayName, DataType and AccessLevel of every
// variable in batches, resolve data types through their supertypes, close.
//
//   node node_client_scan.js NODE_MODULES_DIR URL REPETITIONS
//
// Prints "COUNT <variables>" and "TIMES <ms> <ms> ..." (one per repetition,
// after two warm-up scans that are not counted).
"use strict";

const path = require("path");
const [modulesDir, url, repetitionsText] = process.argv.slice(2);
const {
    OPCUAClient, MessageSecurityMode, SecurityPolicy, BrowseDirection, AttributeIds, NodeClass, resolveNodeId,
} = require(path.join(modulesDir, "node-opcua"));

const Hierarchical = resolveNodeId("HierarchicalReferences");
const HasSubtype = resolveNodeId("HasSubtype");

function isBuiltIn(nodeId) {
    return nodeId.namespace === 0 && typeof nodeId.value === "number" &&
        ((nodeId.value >= 1 && nodeId.value <= 25) || nodeId.value === 29);
}

async function scan() {
    const client = OPCUAClient.create({
        endpointMustExist: false,
        securityMode: MessageSecurityMode.None,
        securityPolicy: SecurityPolicy.None,
        connectionStrategy: { maxRetry: 0 },
        requestedSessionTimeout: 60000,
    });
    await client.connect(url);
    const session = await client.createSession();

    const limits = await session.read([
        { nodeId: "i=11705", attributeId: AttributeIds.Value },
        { nodeId: "i=11710", attributeId: AttributeIds.Value },
    ]);
    const maxRead = limits[0].value.value > 0 ? limits[0].value.value : 5000;
    const maxBrowse = limits[1].value.value > 0 ? limits[1].value.value : 1000;

    const seen = new Set(["ns=0;i=85"]);
    const variables = [];
    let queue = [resolveNodeId("i=85")];
    const take = (results, continuations) => {
        for (const r of results) {
            if (r.statusCode.isNotGood()) continue;
            for (const ref of r.references || []) {
                if (ref.nodeClass !== NodeClass.Object && ref.nodeClass !== NodeClass.Variable) continue;
                if (ref.nodeId.serverIndex) continue;
                const key = ref.nodeId.toString();
                if (seen.has(key)) continue;
                seen.add(key);
                if (ref.nodeClass === NodeClass.Variable) variables.push(ref.nodeId);
                queue.push(ref.nodeId);
            }
            if (r.continuationPoint && r.continuationPoint.length) continuations.push(r.continuationPoint);
        }
    };
    while (queue.length) {
        const batch = queue.splice(0, maxBrowse);
        const continuations = [];
        take(await session.browse(batch.map((nodeId) => ({
            nodeId, browseDirection: BrowseDirection.Forward, referenceTypeId: Hierarchical, includeSubtypes: true,
            nodeClassMask: 1 | 2, resultMask: 4,
        }))), continuations);
        while (continuations.length) {
            take(await session.browseNext(continuations.splice(0, maxBrowse), false), continuations);
        }
    }

    const ops = [];
    for (const nodeId of variables) {
        ops.push({ nodeId, attributeId: AttributeIds.DisplayName });
        ops.push({ nodeId, attributeId: AttributeIds.DataType });
        ops.push({ nodeId, attributeId: AttributeIds.AccessLevel });
    }
    const values = [];
    for (let i = 0; i < ops.length; i += maxRead) {
        values.push(...await session.read(ops.slice(i, i + maxRead)));
    }

    // Data types outside the built-in ones: climb their supertypes.
    const parents = new Map();
    let pending = [];
    const asked = new Set();
    for (let i = 1; i < values.length; i += 3) {
        const t = values[i].value.value;
        if (t && !isBuiltIn(t) && !asked.has(t.toString())) { asked.add(t.toString()); pending.push(t); }
    }
    for (let depth = 0; depth < 32 && pending.length; depth++) {
        const next = [];
        for (let i = 0; i < pending.length; i += maxBrowse) {
            const batch = pending.slice(i, i + maxBrowse);
            const results = await session.browse(batch.map((nodeId) => ({
                nodeId, browseDirection: BrowseDirection.Inverse, referenceTypeId: HasSubtype, includeSubtypes: false,
                nodeClassMask: 64, resultMask: 0,
            })));
            results.forEach((r, k) => {
                if (!r.references || !r.references.length) return;
                const parent = r.references[0].nodeId;
                parents.set(batch[k].toString(), parent);
                if (!isBuiltIn(parent) && !asked.has(parent.toString())) { asked.add(parent.toString()); next.push(parent); }
            });
        }
        pending = next;
    }

    await session.close();
    await client.disconnect();
    return variables.length;
}

async function main() {
    const repetitions = parseInt(repetitionsText || "5", 10);
    await scan();                 // warm-up: two scans before timing
    const count = await scan();
    const times = [];
    for (let i = 0; i < repetitions; i++) {
        const start = process.hrtime.bigint();
        await scan();
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    process.stdout.write("COUNT " + count + "\n");
    process.stdout.write("TIMES " + times.map((t) => t.toFixed(3)).join(" ") + "\n");
}

main().then(() => process.exit(0)).catch((err) => {
    process.stderr.write("node client scan failed: " + (err && err.stack ? err.stack : err) + "\n");
    process.exit(1);
});
