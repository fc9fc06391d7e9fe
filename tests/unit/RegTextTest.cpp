/*
 * Checks the reading and writing of registry export text through an in-memory document of keys and
 * typed values. Most tests parse a text, look values up by key and name, and often format the
 * document again to compare the result. Besides the plain format they cover values with no quoted
 * form, damaged lines, other encodings and hand-written comments. A recurring rule is that text
 * written by the formatter reads back and formats to the same text.
 */
#include "settings/RegText.h"

#include <gtest/gtest.h>

namespace zelm {
namespace {

constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config";

TEST(RegText, FormatsTheRegistryExportForm) {
    RegDocument doc;
    doc.Set(kKey, "FileName0", RegValue::String("/home/me/My \"Clip\"\\1.mp4"));
    doc.Set(kKey, "Volume", RegValue::Dword(1000));
    // The length of 3 is given because the data ends in a zero byte, which a string built from the
    // bare literal would lose. The number above it, 1000, is 0x3e8 and is written with eight
    // digits as 000003e8.
    doc.Set("HKEY_CURRENT_USER\\Software\\RQZ\\Proxy", "ProxyPassword",
            RegValue::Binary(std::string("\x01\xab\x00", 3)));
    EXPECT_EQ(doc.Format(),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
              "\"FileName0\"=\"/home/me/My \\\"Clip\\\"\\\\1.mp4\"\n"
              "\"Volume\"=dword:000003e8\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\RQZ\\Proxy]\n"
              "\"ProxyPassword\"=hex:01,ab,00\n");
}

TEST(RegText, EveryValueRoundTripsByteForByte) {
    // Strings with zero bytes inside are given an explicit length, here 10 and 5, that counts the
    // zeros written out but not the literal's own terminator. Type and bytes must both survive,
    // even where the size or the ending does not suit the type.
    const RegValue values[] = {
        RegValue::String(""),
        RegValue::String("plain"),
        RegValue::String("quote \" and backslash \\ and ; = [x]"),
        RegValue::String("line one\nline two\r\ttab"),   // no quoted form: hex(1)
        RegValue::String("\xc3\xa9t\xc3\xa9 \xff\xfe"),  // 8-bit text, valid UTF-8 or not
        RegValue{kRegSz, "no terminator"},
        RegValue{kRegSz, std::string("inner\0nul\0", 10)},
        RegValue::Dword(0),
        RegValue::Dword(0xffffffffu),
        RegValue{kRegDword, "abc"},  // odd size for its type
        RegValue::Binary(""),
        RegValue::Binary(std::string(300, '\x7f')),
        RegValue{7, std::string("a\0b\0\0", 5)},  // another type entirely
    };
    RegDocument doc;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        doc.Set(kKey, "v" + std::to_string(i), values[i]);
    }
    // An empty name is a valid one: it is the key's default value and must be found again under
    // "".
    doc.Set(kKey, "", RegValue::String("default value"));
    doc.Set(kKey, "name with \"quotes\" and \\", RegValue::Dword(5));

    auto parsed = RegDocument::Parse(doc.Format());
    EXPECT_EQ(parsed.unreadableLines, 0u);
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        const RegValue* v = parsed.document.Find(kKey, "v" + std::to_string(i));
        // An assertion that ends the test, because the next line dereferences the pointer.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, values[i]);
    }
    ASSERT_NE(parsed.document.Find(kKey, ""), nullptr);
    EXPECT_EQ(*parsed.document.Find(kKey, "NAME WITH \"QUOTES\" AND \\"), RegValue::Dword(5));
    // Equal text shows that the order and spelling of names came through as well, which the
    // lookups, blind to case, would not show.
    EXPECT_EQ(parsed.document.Format(), doc.Format());
}

TEST(RegText, ReadsWrappedHexCrlfAndCaseInsensitiveNames) {
    // A backslash at the end of a hex line joins the next line to it, so Blob has four bytes. The
    // second header differs from the first only in case and opens the same key again, so its
    // numfiles replaces the earlier 2 with 3.
    const std::string text =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\r\n"
        "\"NumFiles\"=dword:2\r\n"
        "\"Blob\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "; a comment\r\n"
        "[hkey_current_user\\software\\rqz\\zelm\\config]\r\n"
        "\"numfiles\"=dword:00000003\r\n";
    auto parsed = RegDocument::Parse(text);
    EXPECT_EQ(parsed.unreadableLines, 0u);
    ASSERT_EQ(parsed.document.Keys().size(), 1u);
    EXPECT_EQ(*parsed.document.Find(kKey, "NUMFILES"), RegValue::Dword(3));
    EXPECT_EQ(*parsed.document.Find(kKey, "blob"), RegValue::Binary("\x01\x02\x03\x04"));
    EXPECT_EQ(parsed.document.Keys()[0].Values()[0].name, "NumFiles");  // first spelling kept
}

TEST(RegText, DamagedLinesAreCountedAndTheRestIsKept) {
    const std::string text =
        "REGEDIT4\n"
        "\"Orphan\"=dword:1\n"  // before any key
        "[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
        "\"Volume\"=dword:000003e8\n"
        "\"Broken\"=dword:xyz\n"
        "\"Cut\"=\"no closing quote\n"
        "garbage line\n"
        "\"Hex\"=hex:0g\n"
        "\"TooLong\"=dword:123456789\n"
        "[HKEY_CURRENT_USER\\unterminated\n"
        "\"Lost\"=dword:1\n"  // belongs to the unreadable key
        "[HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config]\n"
        "\"FileName0\"=\"/v/a.mp4\"\n"
        "\"Trunc";  // a file cut off mid-line
    auto parsed = RegDocument::Parse(text);
    // The nine are Orphan, Broken, Cut, the garbage line, Hex with its digit g, TooLong with nine
    // digits, the unterminated header, Lost and Trunc. Lost must not fall into the key that was
    // open before the bad header.
    EXPECT_EQ(parsed.unreadableLines, 9u);
    EXPECT_EQ(*parsed.document.Find(kKey, "Volume"), RegValue::Dword(1000));
    EXPECT_EQ(*parsed.document.Find(kKey, "FileName0"), RegValue::String("/v/a.mp4"));
    // A value whose data cannot be read is left out altogether, not stored as zero or empty.
    EXPECT_EQ(parsed.document.Find(kKey, "Broken"), nullptr);
}

// The file as a text editor or the registry editor leaves it.
std::string Utf16Le(const std::string& ascii) {
    // The byte order mark for little-endian UTF-16.
    std::string out = "\xff\xfe";
    for (char c : ascii) {
        // Low byte first, then a zero high byte: 'A' becomes 41 00. This holds for ASCII input
        // alone, since a byte of 0x80 or more is not its own UTF-16 code.
        out += c;
        out += '\0';
    }
    return out;
}

TEST(RegText, HandEditedAndExportedFilesRead) {
    // Begins with a line end, so that together with the header's own line end it leaves the usual
    // blank line before the key.
    const std::string body = "\r\n[" + std::string(kKey) +
                             "]\r\n\"NumFiles\"=dword:00000002\r\n\"FileName0\"=\"/v/a.mp4\"\r\n";
    // In the first text the \xbf escape ends at the R because R is no hex digit. A header starting
    // with a letter from A to F would be read as part of the escape.
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8 mark", "\xef\xbb\xbfREGEDIT4\r\n" + body},
        {"UTF-16LE export", Utf16Le("Windows Registry Editor Version 5.00\r\n" + body)},
        {"blanks around =",
         "REGEDIT4\n[" + std::string(kKey) +
             "]\n\"NumFiles\" = dword:00000002\n\"FileName0\"\t=\t\"/v/a.mp4\"\n"},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        auto parsed = RegDocument::Parse(text);
        EXPECT_EQ(parsed.unreadableLines, 0u);
        ASSERT_NE(parsed.document.Find(kKey, "NumFiles"), nullptr);
        EXPECT_EQ(*parsed.document.Find(kKey, "NumFiles"), RegValue::Dword(2));
        ASSERT_NE(parsed.document.Find(kKey, "FileName0"), nullptr);
        EXPECT_EQ(*parsed.document.Find(kKey, "FileName0"), RegValue::String("/v/a.mp4"));
    }
}

TEST(RegText, CommentLinesStayWhereTheyWere) {
    const std::string text =
        "REGEDIT4\n"
        "; made by hand\n"
        "\n"
        "; the player's list\n"
        "[" +
        std::string(kKey) +
        "]\n"
        "; two files\n"
        "\"NumFiles\"=dword:00000002\n"
        "; end of the list\n";
    auto parsed = RegDocument::Parse(text);
    EXPECT_EQ(parsed.unreadableLines, 0u);
    // Changing an existing value keeps its line, so "; two files" stays above it. The new value
    // Mute goes after the last value but before the closing comment, which remains at the end.
    parsed.document.Set(kKey, "NumFiles", RegValue::Dword(3));
    parsed.document.Set(kKey, "Mute", RegValue::Dword(1));
    // Blank lines are the writer's own: one before each key.
    EXPECT_EQ(parsed.document.Format(),
              "REGEDIT4\n"
              "\n"
              "; made by hand\n"
              "; the player's list\n"
              "[" +
                  std::string(kKey) +
                  "]\n"
                  "; two files\n"
                  "\"NumFiles\"=dword:00000003\n"
                  "\"Mute\"=dword:00000001\n"
                  "; end of the list\n");
}

TEST(RegText, CommentsAtTheEndStayThereWhenAKeyAppearsTwice) {
    // The second [A] merges into the first, so B becomes the last key written. The final comment
    // was read while A was open, yet it must follow B.
    const std::string text = "REGEDIT4\n[A]\n\"v\"=dword:00000001\n[B]\n[A]\n; the end\n";
    const std::string once = RegDocument::Parse(text).document.Format();
    // Text that has been through the formatter once must not change the second time, or a file
    // would shift with each save.
    EXPECT_EQ(RegDocument::Parse(once).document.Format(), once);
    // The comment and its line end are 10 characters.
    EXPECT_EQ(once.substr(once.size() - 10), "; the end\n");
}

TEST(RegText, CommentsAboveTheHeaderReadBackTheSame) {
    // One text has a key and the other has none, so the comment must also survive with nothing to
    // stand in front of.
    for (const std::string text : {"; by hand\nREGEDIT4\n[A]\n", "; by hand\nREGEDIT4\n"}) {
        const std::string once = RegDocument::Parse(text).document.Format();
        EXPECT_NE(once.find("; by hand\n"), std::string::npos) << once;
        EXPECT_EQ(RegDocument::Parse(once).document.Format(), once);
    }
}

TEST(RegText, ACommentEndingInABackslashStaysOneLine) {
    // A final backslash continues hex data, but not a comment. If it did, the line holding v would
    // be swallowed by the comment and the lookup below would find nothing.
    const std::string text =
        "REGEDIT4\n[A]\n; hex values go on over lines like this \\\n"
        "\"v\"=dword:00000001\n";
    const auto parsed = RegDocument::Parse(text);
    EXPECT_EQ(parsed.unreadableLines, 0u);
    ASSERT_NE(parsed.document.Find("A", "v"), nullptr);
    const std::string once = parsed.document.Format();
    EXPECT_EQ(RegDocument::Parse(once).document.Format(), once);
}

TEST(RegText, EmptyAndHeaderlessTextParse) {
    EXPECT_TRUE(RegDocument::Parse("").document.Keys().empty());
    // Neither a header line nor a final line end is needed, and the last value still counts.
    auto parsed = RegDocument::Parse("[K]\n\"a\"=\"b\"");
    EXPECT_EQ(parsed.unreadableLines, 0u);
    EXPECT_EQ(*parsed.document.Find("k", "A"), RegValue::String("b"));
}

TEST(RegText, KeyPathJoining) {
    // The trailing backslash is dropped. In the case below, the leading one and the doubled one
    // shrink to a single separator.
    EXPECT_EQ(JoinKeyPath("HKEY_CURRENT_USER", "Software\\RQZ\\Proxy\\"),
              "HKEY_CURRENT_USER\\Software\\RQZ\\Proxy");
    EXPECT_EQ(JoinKeyPath("HKEY_CURRENT_USER", "\\Software\\\\RQZ"),
              "HKEY_CURRENT_USER\\Software\\RQZ");
}

}  // namespace
}  // namespace zelm
