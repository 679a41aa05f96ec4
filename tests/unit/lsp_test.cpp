/*
 * Tests the pieces a language server needs before it can handle a request: turning positions into
 * byte offsets and back, cutting an input stream into messages, and turning file URIs into paths.
 * The position tests use text whose byte, character and UTF-16 counts differ, so a mix-up of units
 * shows. The framing tests go through read_all, which feeds the reader a string in small steps and
 * records bodies and problems in one list. They compare that list for several step sizes, since
 * where a read ends must not change the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/framing.h"
#include "lsp/text.h"
#include "lsp/uri.h"

namespace {

using lsp::LineIndex;
using lsp::Position;

// The lines start at bytes 0, 4, 12 and 13, and the text is 14 bytes long. Position {1, 3} skips
// the flower (4 bytes, 2 units) and the c (1 byte, 1 unit), which gives 4 + 4 + 1 = 9.
TEST(LspLineIndex, OffsetsOfUtf16Positions) {
    // "🌸" is 4 bytes and 2 UTF-16 units; "é" is 2 bytes and 1 unit; CRLF ends line 0.
    const std::string text = "ab\r\n\xF0\x9F\x8C\xB8" "c\xC3\xA9\n\nz";
    LineIndex lines(text);
    ASSERT_EQ(lines.count(), 4u);
    EXPECT_EQ(lines.line(0), "ab");
    EXPECT_EQ(lines.line(2), "");
    // A line number past the last one gives an empty line, not an error.
    EXPECT_EQ(lines.line(9), "");
    struct Case {
        Position position;
        std::size_t offset;
    } cases[] = {
        {{0, 0}, 0},   {{0, 2}, 2},    {{0, 9}, 2},    // past the line's end: its end, before the CR
        {{1, 0}, 4},   {{1, 1}, 8},    {{1, 2}, 8},    // inside the surrogate pair: after the flower
        {{1, 3}, 9},   {{1, 4}, 11},   {{2, 0}, 12},
        {{3, 1}, 14},  {{4, 0}, 14},   {{99, 5}, 14},  // past the last line: the end of the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines.offset(c.position), c.offset) << c.position.line << ":" << c.position.character;
    }
    struct Back {
        std::size_t offset;
        Position position;
    } backs[] = {{0, {0, 0}}, {3, {0, 2}}, {8, {1, 2}}, {11, {1, 4}}, {13, {3, 0}}, {99, {3, 1}}};
    for (const Back& b : backs) {
        Position p = lines.position(b.offset);
        EXPECT_EQ(p.line, b.position.line) << b.offset;
        EXPECT_EQ(p.character, b.position.character) << b.offset;
    }
}

TEST(LspLineIndex, CharactersAndUnitsOfALine) {
    const std::string line = "\xC3\xA9\xF0\x9F\x8C\xB8x\xFF";  // é, flower, x, a stray byte
    // 1 for the é, 2 for the flower, 1 for the x and 1 for the stray byte.
    EXPECT_EQ(lsp::utf16_units(line, line.size()), 5u);
    // Characters, not units: the é and the flower are two characters in 2 + 4 bytes. Four units on
    // the same line also take in the x, which makes 7 bytes.
    EXPECT_EQ(lsp::bytes_for_characters(line, 2), 6u);
    EXPECT_EQ(lsp::bytes_for_characters(line, 9), line.size());
    EXPECT_EQ(lsp::bytes_for_units(line, 4), 7u);
    // A sequence cut short counts byte by byte.
    EXPECT_EQ(lsp::utf16_units("\xF0\x9F", 2), 2u);
}

// Reads a stream handed over `step` bytes at a time.
std::vector<std::string> read_all(const std::string& stream, std::size_t step) {
    std::size_t at = 0;
    lsp::MessageReader reader([&](char* buffer, std::size_t size) {
        // Never more than the buffer holds, the step allows or the stream has left. Once the
        // stream is used up the count is 0, which the reader takes as the end of the input.
        std::size_t count = std::min({size, step, stream.size() - at});
        stream.copy(buffer, count, at);
        at += count;
        return count;
    });
    std::vector<std::string> seen;
    std::string body, problem;
    while (true) {
        lsp::ReadStatus status = reader.next(body, problem);
        if (status == lsp::ReadStatus::end) break;
        // The "!" keeps a problem apart from a body with the same text.
        seen.push_back(status == lsp::ReadStatus::message ? body : "!" + problem);
    }
    return seen;
}

TEST(LspFraming, MessagesWhateverTheReadsCut) {
    const std::string stream = "Content-Length: 2\r\n\r\n{}"
                               "content-length:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]"
                               "\r\nContent-Length: 1\n\n7"  // bare LFs taken too
                               "Content-Length: x\r\n\r\n"
                               "Content-Length: 4\r\nsans deux-points\r\n\r\nabcd"  // the body is passed over
                               "Content-Length: 99999999999\r\n\r\n";
    const std::vector<std::string> expected = {
        "{}", "[1]", "7", "!Content-Length n'est pas un nombre", "!ligne d'en-tête sans ':'",
        "!Content-Length au-delà de 67108864 octets"};
    // One byte a read cuts inside every header, line end and body; the largest step hands over the
    // whole stream at once.
    for (std::size_t step : {1u, 3u, 64u, 1u << 20}) EXPECT_EQ(read_all(stream, step), expected) << step;
}

// After one bad frame the next message is read whole: each case is a bad frame followed
// by a good one, read at any cut of the input.
TEST(LspFraming, ReadingStartsAgainAtTheNextHeader) {
    const std::string good = "Content-Length: 7\r\n\r\n{\"a\":1}";
    // When 30 bytes are announced for a body of 7, the other 23 would swallow the next frame's
    // 21-byte header. The expected list shows that this header is found all the same and its
    // message read.
    struct Case {
        const char* what;
        std::string bad;
        std::vector<std::string> seen;
    } cases[] = {
        {"announced shorter", "Content-Length: 5\r\n\r\n{\"a\":12}",
         {"{\"a\":", "!octets illisibles avant Content-Length", "{\"a\":1}"}},
        {"announced longer", "Content-Length: 30\r\n\r\n{\"a\":2}",
         {"!Content-Length plus long que le message", "{\"a\":1}"}},
        {"a typo in the header's name", "Content-Lenght: 7\r\n\r\n{\"a\":3}",
         {"!aucun en-tête Content-Length", "!octets illisibles avant Content-Length", "{\"a\":1}"}},
        {"a line of garbage", "pas un en-tête\r\n\r\n", {"!ligne d'en-tête sans ':'", "{\"a\":1}"}},
        {"a body of several lines without a length", "\r\n{\r\n  \"a\": 4\r\n}",
         {"!ligne d'en-tête sans ':'", "{\"a\":1}"}},
        {"an unknown header is taken", "X-Content-Length: 9\r\nContent-Length: 2\r\n\r\n[]", {"[]", "{\"a\":1}"}},
    };
    for (const Case& c : cases) {
        for (std::size_t step : {1u, 5u, 1u << 20}) {
            EXPECT_EQ(read_all(c.bad + good, step), c.seen) << c.what << ", " << step << " bytes a read";
        }
    }
}

// Input that stops inside a header or a body gives neither a message nor a problem. The 5000 bytes
// are reported as too long only in the case where a line end follows them.
TEST(LspFraming, EndOfInputInsideAMessage) {
    EXPECT_EQ(read_all("Content-Length: 10\r\n\r\n{}", 4), std::vector<std::string>{});
    EXPECT_EQ(read_all("Content-Length: 2\r\n", 4), std::vector<std::string>{});
    EXPECT_EQ(read_all(std::string(5000, 'x'), 100), std::vector<std::string>{});
    EXPECT_EQ(read_all(std::string(5000, 'x') + "\r\n\r\n", 100),
              std::vector<std::string>{"!ligne d'en-tête de plus de 1024 octets"});
    EXPECT_EQ(lsp::frame("{}"), "Content-Length: 2\r\n\r\n{}");
}

TEST(LspUri, FileUrisAndPaths) {
    // An empty path means that the URI names no local file: another host, another scheme, or a NUL
    // in the name. A broken escape such as %zz is kept as it stands.
    struct Case {
        const char* uri;
        const char* path;
    } cases[] = {
        {"file:///home/lea/essai.ki", "/home/lea/essai.ki"},
        {"file:///home/l%C3%A9a/mon%20script.ki", "/home/l\xC3\xA9" "a/mon script.ki"},
        {"file://localhost/tmp/a.ki", "/tmp/a.ki"},
        {"file:///tmp/a.ki?x#y", "/tmp/a.ki"},
        {"file:///tmp/%zz", "/tmp/%zz"},
        {"file:///tmp/a%00b", ""},
        {"file://serveur/tmp/a.ki", ""},
        {"untitled:Untitled-1", ""},
        {"file:", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lsp::path_from_uri(c.uri), c.path) << c.uri;
    // The literal is split after \xA9 because the a that follows would be read as one more hex
    // digit.
    EXPECT_EQ(lsp::uri_from_path("/home/l\xC3\xA9" "a/mon script.ki"), "file:///home/l%C3%A9a/mon%20script.ki");
    // The # and the % must be escaped on the way out, or the way back would cut the path at the #
    // as a fragment.
    EXPECT_EQ(lsp::path_from_uri(lsp::uri_from_path("/a b/c#d%e")), "/a b/c#d%e");
}

}  // namespace
