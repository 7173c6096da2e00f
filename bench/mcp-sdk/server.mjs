// The reference point of the MCP server benchmark: the official TypeScript SDK's own stdio
// server with one trivial tool, as a minimal server built on it would be. Usage: node server.mjs
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import { z } from "zod";

const server = new McpServer({ name: "sdk-reference", version: "1.0.0" });
server.registerTool(
  "echo",
  { description: "Returns its text", inputSchema: { text: z.string().optional() } },
  async ({ text }) => ({ content: [{ type: "text", text: text ?? "" }] }),
);
await server.connect(new StdioServerTransport());
