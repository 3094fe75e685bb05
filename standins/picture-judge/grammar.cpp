/*
 * Parses a grammar text into a map of named rule trees, then walks the tree of "root" once to
 * produce a single answer. The parser gives up at the first thing it cannot read, and the caller
 * then gets no value. The writer takes words from the given list in order, and one running
 * counter, shared by all rules, decides both the next word and whether optional parts still
 * appear.
 */
#include "grammar.h"

#include <cctype>
#include <map>
#include <memory>

namespace judge {
namespace {

// A parsed body is always an Alt whose parts are Seq nodes, even with one alternative; a group is
// such an Alt placed inside a Seq. The writer relies on an Alt having at least one part.
struct Node {
    enum Kind { Literal, Class, Ref, Seq, Alt } kind = Seq;
    std::string text;  // literal text, class body, rule name
    char mark = 0;     // '?', '*', '+' or 0
    std::vector<Node> parts;
};

// Recursive descent over one cursor, i_, which the methods advance as they read. The text is held
// by reference and must outlive the parser.
class Parser {
  public:
    explicit Parser(const std::string& s) : s_(s) {}
    bool rules(std::map<std::string, Node>& out) {
        // Blanks are skipped before the size test, so trailing blank lines end the loop instead of
        // being read as a nameless rule.
        while (skip(true), i_ < s_.size()) {
            std::string name = ident();
            skip(false);
            if (name.empty() || s_.compare(i_, 3, "::=") != 0) return false;
            i_ += 3;
            Node n;
            if (!alt(n)) return false;
            // A name defined twice keeps its last body.
            out[name] = n;
        }
        return true;
    }

  private:
    void skip(bool newlines) {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || (newlines && (s_[i_] == '\n' || s_[i_] == '\r'))))
            ++i_;
    }
    std::string ident() {
        std::size_t j = i_;
        while (j < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '-' || s_[j] == '_'))
            ++j;
        std::string r = s_.substr(i_, j - i_);
        i_ = j;
        return r;
    }
    // A rule body ends at a line break followed by a new rule, or at the end.
    bool at_end() {
        skip(false);
        if (i_ >= s_.size()) return true;
        if (s_[i_] == '\n' || s_[i_] == '\r') return true;
        return false;
    }
    bool alt(Node& out) {
        out.kind = Node::Alt;
        for (;;) {
            Node seq;
            if (!sequence(seq)) return false;
            out.parts.push_back(seq);
            skip(false);
            if (i_ < s_.size() && s_[i_] == '|') {
                ++i_;
                continue;
            }
            return true;
        }
    }
    bool sequence(Node& out) {
        out.kind = Node::Seq;
        for (;;) {
            if (at_end()) return true;
            char c = s_[i_];
            // Left unconsumed: alt() takes the '|', and the group branch takes the ')'. A stray
            // ')' at rule level makes rules() fail, since no name can start there.
            if (c == '|' || c == ')') return true;
            Node item;
            if (c == '"') {
                item.kind = Node::Literal;
                ++i_;
                while (i_ < s_.size() && s_[i_] != '"') {
                    if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
                        // Steps onto the escaped character, so an escaped quote does not close the
                        // literal; the shared increment below then passes it.
                        char e = s_[++i_];
                        item.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    } else {
                        item.text += s_[i_];
                    }
                    ++i_;
                }
                if (i_ >= s_.size()) return false;
                ++i_;
            } else if (c == '[') {
                item.kind = Node::Class;
                // The search starts past the first body character, so "[]a]" gives the body "]a".
                // Escapes in a class stay as written.
                std::size_t j = s_.find(']', i_ + 2);
                if (j == std::string::npos) return false;
                item.text = s_.substr(i_ + 1, j - i_ - 1);
                i_ = j + 1;
            } else if (c == '(') {
                ++i_;
                if (!alt(item)) return false;
                skip(false);
                if (i_ >= s_.size() || s_[i_] != ')') return false;
                ++i_;
            } else {
                item.kind = Node::Ref;
                item.text = ident();
                // Also catches characters that can start no item, which would otherwise loop here
                // without advancing.
                if (item.text.empty()) return false;
            }
            if (i_ < s_.size() && (s_[i_] == '?' || s_[i_] == '*' || s_[i_] == '+')) item.mark = s_[i_++];
            out.parts.push_back(item);
        }
    }
    const std::string& s_;
    std::size_t i_ = 0;
};

// Keeps references to the rules, words and prompt, so all three must outlive it. Each instance is
// meant for one run, because next_ is not reset.
class Writer {
  public:
    Writer(const std::map<std::string, Node>& rules, const std::vector<std::string>& words,
           const std::string& prompt)
        : rules_(rules), words_(words), prompt_(prompt) {}
    std::string run() {
        std::string out;
        auto it = rules_.find("root");
        if (it != rules_.end()) write(it->second, out, 0);
        return out;
    }

  private:
    bool words_left() const { return next_ < words_.size(); }
    std::string word(const std::string& cls) {
        // The index wraps, so required classes still get text once the list is used up; "scene"
        // avoids a modulo by zero.
        std::string w = words_.empty() ? "scene" : words_[next_ % words_.size()];
        ++next_;
        // Letter classes get lowercase letters only: "sea-wall" becomes "seawall".
        if (cls.find("a-z") != std::string::npos) {
            std::string only;
            for (char c : w)
                if (std::isalpha(static_cast<unsigned char>(c)))
                    only += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return only.empty() ? "scene" : only;
        }
        return w;
    }
    // With many unset, only the first character is written, yet a whole word is consumed: "[a-z]"
    // on "harbor" gives "h". Digit classes write "1" and consume none.
    void write_class(const Node& n, bool many, std::string& out) {
        const std::string& c = n.text;
        if (c.find("0-9") != std::string::npos && c.find("a-z") == std::string::npos) {
            out += "1";
        } else if (c.starts_with("^")) {
            // Free text: a short phrase of the prompt's words.
            std::string phrase;
            for (int k = 0; k < (many ? 3 : 1); ++k) phrase += (k ? " " : "") + word("");
            out += many ? phrase : phrase.substr(0, 1);
        } else {
            std::string w = word(c);
            out += many ? w : w.substr(0, 1);
        }
    }
    void write_once(const Node& n, std::string& out, int depth) {
        switch (n.kind) {
            case Node::Literal:
                out += n.text;
                break;
            case Node::Class:
                write_class(n, false, out);
                break;
            case Node::Ref:
                // Only references raise the depth, so this limit is what ends a rule that refers
                // to itself. An unknown name writes nothing.
                if (auto it = rules_.find(n.text); it != rules_.end() && depth < 32)
                    write(it->second, out, depth + 1);
                break;
            case Node::Seq:
                for (std::size_t i = 0; i < n.parts.size(); ++i) {
                    const Node& p = n.parts[i];
                    // A class repeated by + or * is one word: "[a-z]+" stands for a word.
                    if (p.kind == Node::Class && (p.mark == '+' || p.mark == '*')) {
                        // Bypasses write(), so a starred class is written even when no words are
                        // left.
                        write_class(p, true, out);
                        continue;
                    }
                    write(p, out, depth);
                }
                break;
            case Node::Alt: {
                // The first alternative is the default. Matching is a case-sensitive substring
                // test: for "yes" | "no", the prompt "a note" picks "no", and "a boat" picks
                // "yes".
                const Node* pick = &n.parts.front();
                for (const auto& a : n.parts)
                    if (a.parts.size() == 1 && a.parts[0].kind == Node::Literal && !a.parts[0].text.empty() &&
                        prompt_.find(a.parts[0].text) != std::string::npos) {
                        pick = &a;
                        break;
                    }
                write_once(*pick, out, depth);
                break;
            }
        }
    }
    void write(const Node& n, std::string& out, int depth) {
        Node once = n;
        once.mark = 0;
        // Optional items appear once while unused words remain, and '+' items exactly once, so
        // repetition never loops.
        if (n.mark == '?' || n.mark == '*') {
            if (words_left()) write_once(once, out, depth);
            return;
        }
        write_once(once, out, depth);
    }

    const std::map<std::string, Node>& rules_;
    const std::vector<std::string>& words_;
    const std::string& prompt_;
    std::size_t next_ = 0;
};

}  // namespace

std::optional<std::string> write_for(const std::string& grammar, const std::vector<std::string>& words,
                                     const std::string& prompt) {
    std::map<std::string, Node> rules;
    Parser parser(grammar);
    // An unreadable grammar or a missing root gives no value, which differs from an empty string
    // written by a readable grammar.
    if (!parser.rules(rules) || !rules.count("root")) return std::nullopt;
    return Writer(rules, words, prompt).run();
}

}  // namespace judge
