// The help panel's documents drawn from their Markdown: the course's lessons
// (course-page.js) and the command reference (docs/reference.md, bundled at build
// time), each example with an "Essayer" button.

// Inline Markdown: `code`, **bold**, [text](link) shown as its text, or as the node
// `link(href, text)` makes of it (a course's exercise, a script to run).
function inline(parent, text, link) {
  const pattern = /`([^`]+)`|\*\*([^*]+)\*\*|\[([^\]]+)\]\([^)]*\)/g;
  let at = 0;
  for (const match of text.matchAll(pattern)) {
    parent.append(text.slice(at, match.index));
    if (match[1] !== undefined) {
      const code = document.createElement("code");
      code.textContent = match[1];
      parent.append(code);
    } else if (match[2] !== undefined) {
      const bold = document.createElement("strong");
      bold.textContent = match[2];
      parent.append(bold);
    } else {
      const href = /\]\(([^)]*)\)$/.exec(match[0])[1];
      parent.append((link && link(href, match[3])) || match[3]);
    }
    at = match.index + match[0].length;
  }
  parent.append(text.slice(at));
}

// The document as elements. `tryable(code, place)` says whether a ```kivo block gets an
// "Essayer" button, and `tryIt(code, place)` runs it; `place` is { heading, file }:
// the last heading and the example file named by a "<!-- exemple: ... -->" marker.
// `link(href, text)`, when given, may turn a link into a node of its own.
export function renderMarkdown(text, { tryable, tryIt, link }) {
  const root = document.createDocumentFragment();
  const lines = text.split("\n");
  const place = { heading: "", file: null, example: false };
  let paragraph = null;
  let list = null;
  const endBlocks = () => {
    paragraph = null;
    list = null;
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const fence = /^```(\w*)/.exec(line);
    if (fence) {
      endBlocks();
      const code = [];
      while (++i < lines.length && !lines[i].startsWith("```")) code.push(lines[i]);
      const pre = document.createElement("pre");
      pre.textContent = code.join("\n");
      root.append(pre);
      const source = `${code.join("\n")}\n`;
      const here = { ...place };
      if (fence[1] === "kivo" && tryable(source, here)) {
        const button = document.createElement("button");
        button.className = "essayer";
        button.textContent = "▶ Essayer";
        button.setAttribute("aria-label", `Essayer l'exemple : ${code.find((l) => l && !l.startsWith("#")) ?? here.heading}`);
        button.addEventListener("click", () => tryIt(source, here));
        root.append(button);
      }
      place.example = false;
      continue;
    }
    const marker = /^<!-- exemple: (\S+) -->/.exec(line);
    if (marker) place.file = marker[1];
    if (line.startsWith("<!--")) continue;
    const heading = /^(#{1,4}) (.*)/.exec(line);
    if (heading) {
      endBlocks();
      // The panel's own title is h2: the document's levels start below it.
      const element = document.createElement(`h${Math.min(6, heading[1].length + 2)}`);
      inline(element, heading[2], link);
      root.append(element);
      place.heading = heading[2];
      place.file = null;
      continue;
    }
    if (line.trim() === "") {
      endBlocks();
      continue;
    }
    if (/^\*\*Exemple/.test(line)) place.example = true;
    const item = /^\s*[-*] (.*)/.exec(line);
    if (item) {
      paragraph = null;
      if (!list) {
        list = document.createElement("ul");
        root.append(list);
      }
      const li = document.createElement("li");
      inline(li, item[1], link);
      list.append(li);
      continue;
    }
    if (!paragraph) {
      list = null;
      paragraph = document.createElement("p");
      root.append(paragraph);
    } else {
      paragraph.append(" ");
    }
    inline(paragraph, line, link);
  }
  return root;
}
