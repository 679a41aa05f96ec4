// Share links: the program (and its module files) travel in the URL fragment,
// deflated then in base64url: "#z=...". The first form, "#code=" with the script as
// UTF-8 in plain base64url, still opens.
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Past this many characters a link breaks in mail and chat tools, and far past it
// the browser itself gives up: the page says so instead of offering it.
export const MAX_LINK_LENGTH = 32000;

function toBase64url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}
function fromBase64url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}
async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

// A text deflated then in base64url, and back (null for a text cut short or altered).
export async function packText(text) {
  return toBase64url(await through(new CompressionStream("deflate-raw"), encoder.encode(text)));
}
export async function unpackText(packed) {
  try {
    return decoder.decode(await through(new DecompressionStream("deflate-raw"), fromBase64url(packed)));
  } catch {
    return null;
  }
}

// The fragment for a program: "z=" then the deflated JSON { source, files? }.
export async function encodeShared(source, files = {}) {
  const payload = Object.keys(files).length > 0 ? { source, files } : { source };
  return `z=${await packText(JSON.stringify(payload))}`;
}

// { source, files } from a fragment ("#z=..." or the first "#code=..."), or null.
export async function decodeShared(hash) {
  try {
    const packed = /^#z=([A-Za-z0-9_-]+)$/.exec(hash);
    if (packed) {
      const text = await unpackText(packed[1]);
      if (text === null) return null;
      const payload = JSON.parse(text);
      if (typeof payload.source !== "string") return null;
      const files = {};
      for (const [name, content] of Object.entries(payload.files ?? {})) if (typeof content === "string") files[name] = content;
      return { source: payload.source, files };
    }
    const plain = /^#code=([A-Za-z0-9_-]*)/.exec(hash);
    if (plain) return { source: decoder.decode(fromBase64url(plain[1])), files: {} };
  } catch {
    // A link cut short or altered: nothing to open.
  }
  return null;
}
