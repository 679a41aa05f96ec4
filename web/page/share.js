// Share links: the program (and its module files) travel in the URL fragment,
// deflated then in base64url: "#z=...". The first form, "#code=" with the script as
// UTF-8 in plain base64url, still opens.
const encoder = new TextEncoder();
// A link made by the page is UTF-8: any other byte means it was altered.
const decoder = new TextDecoder("utf-8", { fatal: true });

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
// A link opens at most this much text: far more than any program a learner writes,
// far less than what fills the browser's storage (a 16 KB link once unpacked to a
// 12-million-character program, which could not be saved).
export const MAX_UNPACKED_BYTES = 1 << 20;

async function through(stream, bytes, limit = Infinity) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel().catch(() => {});
      throw new RangeError("too big");
    }
    parts.push(value);
  }
  const joined = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    at += part.length;
  }
  return joined;
}

// A link's problem, in the learner's words.
const TOO_BIG = `Lien refusé : il contient plus de ${(MAX_UNPACKED_BYTES / 1048576).toLocaleString("fr-FR")} Mo de texte une fois ouvert. Demandez plutôt le fichier.`;
const BROKEN = "Lien abîmé (coupé ou modifié) : rien n'a été ouvert. Demandez à nouveau le lien, ou le fichier.";

// A text deflated then in base64url, and back: { text } or { error } (French words,
// for a text cut short, altered or too big once unpacked).
export async function packText(text) {
  return toBase64url(await through(new CompressionStream("deflate-raw"), encoder.encode(text)));
}
export async function unpackLink(packed) {
  try {
    const bytes = await through(new DecompressionStream("deflate-raw"), fromBase64url(packed), MAX_UNPACKED_BYTES);
    return { text: decoder.decode(bytes) };
  } catch (error) {
    return { error: error instanceof RangeError ? TOO_BIG : BROKEN };
  }
}

// The fragment for a program: "z=" then the deflated JSON { source, files? }.
export async function encodeShared(source, files = {}) {
  const payload = Object.keys(files).length > 0 ? { source, files } : { source };
  return `z=${await packText(JSON.stringify(payload))}`;
}

// What a fragment holds: null when it is no program link; { source, files } for
// one ("#z=..." or the first "#code=..."); { error } in French for a broken one.
// A module's name must be one the page gives a module added by hand (`moduleName`):
// a crafted "/" or "../../x.kim" would break every run of the program.
export async function decodeShared(hash, moduleName) {
  const packed = /^#z=(.*)$/s.exec(hash);
  if (packed) {
    if (!/^[A-Za-z0-9_-]+$/.test(packed[1])) return { error: BROKEN };
    const unpacked = await unpackLink(packed[1]);
    if (unpacked.error) return unpacked;
    let payload;
    try {
      payload = JSON.parse(unpacked.text);
    } catch {
      return { error: BROKEN };
    }
    if (!payload || typeof payload.source !== "string") return { error: BROKEN };
    const files = {};
    for (const [name, content] of Object.entries(payload.files ?? {})) {
      if (typeof content !== "string") return { error: BROKEN };
      if (moduleName(name) !== name) {
        return { error: `Lien refusé : « ${name || "(nom vide)"} » n'est pas un nom de module (nom.kim, sans « / » au début ni « .. »). Rien n'a été ouvert.` };
      }
      files[name] = content;
    }
    return { source: payload.source, files };
  }
  const plain = /^#code=([A-Za-z0-9_-]*)/.exec(hash);
  if (plain) {
    try {
      const bytes = fromBase64url(plain[1]);
      if (bytes.length > MAX_UNPACKED_BYTES) return { error: TOO_BIG };
      return { source: decoder.decode(bytes), files: {} };
    } catch {
      return { error: BROKEN };
    }
  }
  return null;
}

// Words for a link the page has just made, when nobody else can open it: a page
// opened from a file (file://) gives links to a file of this computer only.
export function linkWarning(what = "ce lien") {
  if (location.protocol !== "file:") return null;
  return (
    `Attention : la page est ouverte depuis un fichier, ${what} ne marche que sur cet ordinateur (personne d'autre ne peut l'ouvrir). ` +
    "Pour partager : envoyez le fichier téléchargé (Mes programmes → Télécharger) avec le fichier de la page (kivo.html), ou ouvrez la page depuis un site web et refaites le lien."
  );
}
