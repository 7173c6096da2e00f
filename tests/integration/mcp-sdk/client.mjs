// Connects the official TypeScript MCP client to `orvex mcp`, lists the tools, pings and calls
// a built-in tool. Usage: node client.mjs ORVEX_BINARY TEMPORARY_HOME
import assert from "node:assert/strict";
import path from "node:path";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [binary, home] = process.argv.slice(2);
if (!binary || !home) {
  console.error("usage: node client.mjs ORVEX_BINARY TEMPORARY_HOME");
  process.exit(2);
}

// Everything the server writes stays inside the temporary home; the agent is named by the
// client rather than by an inherited variable.
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: path.join(home, "data"),
  XDG_STATE_HOME: path.join(home, "state"),
  XDG_CONFIG_HOME: path.join(home, "config"),
  ORVEX_MCP_TOKEN: "sdk-test-token-0123456789",
};
delete env.ORVEX_AGENT_NAME;

const transport = new StdioClientTransport({ command: binary, args: ["mcp"], env, stderr: "ignore" });

const client = new Client({ name: "orvex-sdk-test", version: "1.0.0" });
await client.connect(transport);

assert.deepEqual(client.getServerVersion(), { name: "OrvexProMCP", version: "1.0.0" });

const { tools } = await client.listTools();
// Without orvexd the bridge tools are the fallback's, which leave out the three that run a
// Shortcuts command-line tool.
assert.equal(tools.length, 57, "43 local tools and 14 bridge tools");
assert.equal(tools[0].name, "screenshot");
assert.equal(tools[42].name, "perform_actions");
assert.equal(tools[56].name, "orvex_save");

assert.deepEqual(await client.ping(), {});

const identity = await client.callTool({ name: "set_agent_identity", arguments: { name: "sdk-agent" } });
assert.equal(identity.isError, undefined);
assert.match(identity.content[0].text, /^Agent identity set to 'sdk-agent'/);

const policy = await client.callTool({ name: "check_policy", arguments: { tool: "click" } });
const info = JSON.parse(policy.content[0].text);
assert.equal(info.tool, "click");
assert.equal(info.level, "ask");
assert.equal(info.rate_limit_per_minute, 30);

const missing = await client.callTool({ name: "screenshot", arguments: {} });
assert.equal(missing.isError, true);
// Without an X display to capture, the screen counts as not permitted.
assert.equal(missing.code, "PERMISSION_MISSING");

await client.close();
console.log("1 passed, 0 failed");
