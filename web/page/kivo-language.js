// Kivo colouring for the editor: comments are whole lines beginning with '#',
// texts are in single quotes, commands begin with "ki." and functions with "kiv".
// Command names are matched by shape, not listed: the command table stays the one list.
import { StreamLanguage } from "@codemirror/language";

const NAME = /^[\p{L}\p{N}_.]*/u;

export const kivoLanguage = StreamLanguage.define({
  name: "kivo",
  token(stream) {
    if (stream.sol() && stream.match(/^\s*#.*/)) return "comment";
    if (stream.eatSpace()) return null;
    if (stream.peek() === "'") {
      stream.next();
      stream.skipTo("'") ? stream.next() : stream.skipToEnd();
      return "string";
    }
    if (stream.match(/^kiv(?=[\p{L}\p{N}_.])/u)) {
      stream.match(NAME);
      return "def";
    }
    if (stream.match(/^ki\.(?=[\p{L}])/u)) {
      stream.match(NAME);
      return "keyword";
    }
    if (stream.match(/^\d+(\.\d+)?/)) return "number";
    if (stream.match(/^[{}]/)) return "brace";
    if (stream.match(/^[()]/)) return "paren";
    if (stream.match(/^(>=|<=|==|!=|[-+*/%=<>])/)) return "operator";
    stream.match(/^[\p{L}\p{N}_]+/u) || stream.next();
    return "variableName";
  },
  languageData: { commentTokens: { line: "#" } },
});
