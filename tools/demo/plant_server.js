// A small plant for the demonstration: an OPC UA server on 127.0.0.1 whose address space holds a
// tank, a pump, a valve, a production line and a boiler house, with values that move.
//
//   node plant_server.js [--port P] [--pki DIR] [--lifetime S]
//
// Uses the node-opcua package of tests/opcua_search/server (NODE_PATH points there). Prints
// "LISTENING <port>" when ready; ends by itself after --lifetime seconds (default 1800) or on
// SIGTERM/SIGINT.
"use strict";

const path = require("path");
const os = require("os");
const { OPCUAServer, OPCUACertificateManager, Variant, DataType, MessageSecurityMode, SecurityPolicy,
        makeAccessLevelFlag } = require("node-opcua");

function arg(name, fallback) {
    const i = process.argv.indexOf(name);
    return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const port = parseInt(arg("--port", "4841"), 10);
const pki = arg("--pki", path.join(os.tmpdir(), "swx9k41-demo-pki"));
const lifetime = parseInt(arg("--lifetime", "1800"), 10);

function buildPlant(addressSpace) {
    const ns = addressSpace.getOwnNamespace(); // namespace index 1
    const objects = addressSpace.rootFolder.objects;
    const plant = ns.addFolder(objects, { browseName: "Plant", nodeId: "s=Plant" });
    const state = { level: 62.5, temperature: 41.0, running: true, speed: 1450, setpoint: 1450, valve: false,
                    line: "RUNNING", pressure: 2350, energy: 120000, enable: true };
    const rw = makeAccessLevelFlag("CurrentRead | CurrentWrite");
    const ro = makeAccessLevelFlag("CurrentRead");
    function variable(parent, name, nodeId, type, key, writable) {
        return ns.addVariable({
            componentOf: parent, browseName: name, nodeId, dataType: type,
            accessLevel: writable ? rw : ro, userAccessLevel: writable ? rw : ro, minimumSamplingInterval: 250,
            value: {
                get: () => new Variant({ dataType: DataType[type], value: state[key] }),
                set: writable ? (v) => { state[key] = v.value; return 0; } : undefined,
            },
        });
    }
    const tank = ns.addObject({ organizedBy: plant, browseName: "Tank1", nodeId: "s=Plant.Tank1" });
    variable(tank, "Level", "s=Plant.Tank1.Level", "Float", "level", false);
    variable(tank, "Temperature", "s=Plant.Tank1.Temperature", "Double", "temperature", false);
    const pump = ns.addObject({ organizedBy: plant, browseName: "Pump1", nodeId: "s=Plant.Pump1" });
    variable(pump, "Running", "s=Plant.Pump1.Running", "Boolean", "running", false);
    variable(pump, "Speed", "s=Plant.Pump1.Speed", "UInt16", "speed", false);
    variable(pump, "SpeedSetpoint", "s=Plant.Pump1.SpeedSetpoint", "UInt16", "setpoint", true);
    const valve = ns.addObject({ organizedBy: plant, browseName: "Valve1", nodeId: "s=Plant.Valve1" });
    variable(valve, "Open", "s=Plant.Valve1.Open", "Boolean", "valve", true);
    const line = ns.addObject({ organizedBy: plant, browseName: "Line", nodeId: "s=Plant.Line" });
    variable(line, "State", "s=Plant.Line.State", "String", "line", false);
    const boiler = ns.addObject({ organizedBy: plant, browseName: "Boiler", nodeId: "s=Plant.Boiler" });
    variable(boiler, "Pressure", "i=2001", "Int32", "pressure", false);
    variable(boiler, "Energy", "i=2002", "UInt32", "energy", false);
    variable(boiler, "Enable", "i=2003", "Boolean", "enable", true);

    // The plant moves a little, so that a client sees changing values.
    let t = 0;
    setInterval(() => {
        t += 1;
        state.level = 60 + 5 * Math.sin(t / 10);
        state.temperature = 40 + 2 * Math.cos(t / 15);
        state.speed = state.running ? state.setpoint + Math.round(10 * Math.sin(t / 3)) : 0;
        state.pressure = 2300 + Math.round(80 * Math.sin(t / 7));
        if (state.enable) state.energy += 3;
    }, 1000).unref();
}

async function main() {
    const serverCertificateManager = new OPCUACertificateManager({
        rootFolder: path.join(pki, "server"), automaticallyAcceptUnknownCertificate: true,
    });
    await serverCertificateManager.initialize();
    const server = new OPCUAServer({
        port, host: "127.0.0.1", hostname: "127.0.0.1", serverCertificateManager,
        securityModes: [MessageSecurityMode.None, MessageSecurityMode.Sign, MessageSecurityMode.SignAndEncrypt],
        securityPolicies: [SecurityPolicy.None, SecurityPolicy.Basic256Sha256],
        allowAnonymous: true,
        buildInfo: { productName: "X9K41 demo plant" },
        registerServerMethod: 1,
    });
    await server.initialize();
    buildPlant(server.engine.addressSpace);
    await server.start();
    process.stdout.write("LISTENING " + server.endpoints[0].port + "\n");
    const stop = async () => {
        try { await server.shutdown(0); } catch (e) { /* already stopping */ }
        process.exit(0);
    };
    setTimeout(stop, lifetime * 1000).unref();
    process.on("SIGTERM", stop);
    process.on("SIGINT", stop);
}

main().catch((err) => {
    process.stderr.write("plant server failed: " + (err && err.stack ? err.stack : err) + "\n");
    process.exit(1);
});
