// Kivo colouring for the editor: comments are whole lines beginning with '#',
// texts are in single quotes, functions begin with "kiv". Command names come from
// the command table at build time (through the editors' generator), so a name the
// dispatcher does not know shows as an error, as in the other editors.
import { StreamLanguage } from "@codemirror/language";

const NAME = /^ki\.[\p{L}\p{N}_.]*/u;

export function kivoLanguage(commandNames) {
  const known = new Set(commandNames);
  return StreamLanguage.define({
    name: "kivo",
    token(stream) {
      if (stream.sol() && stream.match(/^\s*#.*/)) return "comment";
      if (stream.eatSpace()) return null;
      if (stream.peek() === "'") {
        stream.next();
        stream.skipTo("'") ? stream.next() : stream.skipToEnd();
        return "string";
      }
      if (stream.match(/^kiv(?=[\p{L}\p{N}_.])[\p{L}\p{N}_.]*/u)) return "def";
      const name = stream.match(NAME);
      if (name) return known.has(name[0].replace(/\.+$/, "")) ? "keyword" : "invalid";
      if (stream.match(/^\d+/)) return "number";
      if (stream.match(/^[{}]/)) return "brace";
      if (stream.match(/^[()]/)) return "paren";
      if (stream.match(/^(>=|<=|==|!=|[-+*/%=<>])/)) return "operator";
      stream.match(/^[\p{L}\p{N}_]+/u) || stream.next();
      return "variableName";
    },
    languageData: { commentTokens: { line: "#" } },
  });
}
