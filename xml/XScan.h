#pragma once
// Internal to xml/: the tokenizer's scanning core. One class template holds
// the whole grammar (what each construct accepts, refuses and splits, and the
// messages); it is instantiated twice:
//   - over TBlockSource, the block reader with its push-back stack, for
//     TXmlReader and for loading from any other stream;
//   - over TMemorySource, a memory stream's bytes scanned in place, for the
//     loader's fast path (the program's only case).
// The two sources offer the same few primitives, so the paths cannot drift
// apart: the second one only does the same steps with pointers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "xml/XMessages.h"
#include "xml/XXml.h"

// The in-place source looks at sixteen bytes at a time where SSE2 is there
// (every x86_64 build); elsewhere (the i686 release build) it takes the byte
// loops, which give the same answers. XMLSCAN_NO_SIMD forces the byte loops,
// so that they are tested natively too.
#if defined(__SSE2__) && !defined(XMLSCAN_NO_SIMD)
#define XMLSCAN_SIMD 1
#include <emmintrin.h>
#endif

namespace xmlscan {

// The scanners of one token are inlined into TScanner::Read, so that the
// copy of the source they share stays in registers (see TScanner).
// The rare constructs stay out of line, which keeps Read small enough for the
// cursor and the state to live in registers on the common paths. Unoptimised
// builds (the sanitizer build) inline nothing: there every inlined local
// would take stack of its own in LoadElement's recursive frame.
#if defined(__GNUC__) && defined(__OPTIMIZE__)
#define XMLSCAN_INLINE __attribute__((always_inline)) inline
#define XMLSCAN_RARE __attribute__((noinline))
#elif defined(__GNUC__)
#define XMLSCAN_INLINE inline
#define XMLSCAN_RARE __attribute__((noinline))
#else
#define XMLSCAN_INLINE inline
#define XMLSCAN_RARE
#endif

inline bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

inline uint32_t Load32(const char* P) {
    uint32_t v;
    std::memcpy(&v, P, sizeof v);
    return v;
}

inline uint64_t Load64(const char* P) {
    uint64_t v;
    std::memcpy(&v, P, sizeof v);
    return v;
}

inline void Store64(char* P, uint64_t V) {
    std::memcpy(P, &V, sizeof V);
}

inline void Store32(char* P, uint32_t V) {
    std::memcpy(P, &V, sizeof V);
}

// memcpy for the short texts of a directory without a call: overlapping
// words cover up to 32 bytes.
inline void CopyBytes(char* Out, const char* In, size_t N) {
    if (N >= 8) {
        if (N > 32) {
            std::memcpy(Out, In, N);
        } else if (N > 16) {
            Store64(Out, Load64(In));
            Store64(Out + 8, Load64(In + 8));
            Store64(Out + N - 16, Load64(In + N - 16));
            Store64(Out + N - 8, Load64(In + N - 8));
        } else {
            Store64(Out, Load64(In));
            Store64(Out + N - 8, Load64(In + N - 8));
        }
    } else if (N >= 4) {
        Store32(Out, Load32(In));
        Store32(Out + N - 4, Load32(In + N - 4));
    } else {
        for (size_t i = 0; i < N; ++i) Out[i] = In[i];
    }
}

// memcmp(A, B, N) == 0 for the short names of markup, without a call: two
// overlapping words cover up to 16 bytes.
inline bool SameBytes(const char* A, const char* B, size_t N) {
    if (N >= 8) {
        if (N > 16) return std::memcmp(A, B, N) == 0;
        return Load64(A) == Load64(B) && Load64(A + N - 8) == Load64(B + N - 8);
    }
    if (N >= 4) return Load32(A) == Load32(B) && Load32(A + N - 4) == Load32(B + N - 4);
    for (size_t i = 0; i < N; ++i)
        if (A[i] != B[i]) return false;
    return true;
}

// Bytes that end a run gathered by GatherRun: the blanks or not, and up to
// two other bytes (as a table for the byte loops, and as the bytes
// themselves for comparing sixteen at a time).
class TStopSet {
public:
    constexpr TStopSet(std::string_view Chars, bool Blanks)
        : stop_{}, blanks_(Blanks), extras_(static_cast<int>(Chars.size())), extra_{} {
        for (int c = 0; c <= 32 && Blanks; ++c) stop_[c] = true;
        for (size_t i = 0; i < Chars.size(); ++i) {
            stop_[static_cast<unsigned char>(Chars[i])] = true;
            extra_[i] = Chars[i];
        }
    }
    bool operator[](char C) const { return stop_[static_cast<unsigned char>(C)]; }
    bool Blanks() const { return blanks_; }
    int Extras() const { return extras_; }
    char Extra(int I) const { return extra_[I]; }

private:
    bool stop_[256];
    bool blanks_;
    int extras_;
    char extra_[2];
};

inline constexpr TStopSet kStopGt(">", false);
inline constexpr TStopSet kStopLt("<", false);
inline constexpr TStopSet kStopBracket("]", false);
inline constexpr TStopSet kStopAngles("<>", false);
inline constexpr TStopSet kStopQuote("\"", false);
inline constexpr TStopSet kStopApos("'", false);
inline constexpr TStopSet kStopStartName("/>", true);
inline constexpr TStopSet kStopAttrName("=>", true);
inline constexpr TStopSet kStopEndName(">", true);
inline constexpr TStopSet kStopPiName(">?", true);
inline constexpr TStopSet kStopUnquoted("/>", true);

// Characters gathered in the scratch buffer before they are appended to their
// field; also the interval at which a value is tested for splitting.
inline constexpr int kGatherChunk = 8191;
inline constexpr size_t kScratchSize = 8192;

[[noreturn]] inline void Fail(const char* Text, int64_t Offset) {
    throw EXmlReader(std::string(xmlmsg::kReaderPrefix) + Text, Offset);
}

// ---------------------------------------------------------------------------
// Sources. Each offers: AtEnd, Get (consumes a byte; not at the end), Peek,
// Unget (gives back the byte just read), SkipBlanks (bytes 0 to 32), Match
// (consumes a literal if it comes next, else changes nothing), GatherRun and
// GatherTo (append bytes up to a stop byte to a field, consume the stop byte
// and return it, or return -1 at the end), GatherBlanks (appends the blanks
// that come next to a field), AppendLast (appends the byte just read to a
// field), SkipByteOrderMark (at the start of the input only) and Pos (bytes
// read so far, minus those given back).

// What Windows' Notepad puts at the start of a file it saves as UTF-8. A
// document may start with it; the bytes after it are read as they always are.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// TSpan::amp of a stretch known to hold no "&".
inline constexpr char kNoAmpMark = 0;
inline constexpr const char* kNoAmp = &kNoAmpMark;

// A field of the in-place path: a stretch of the input. Every name and value
// the grammar gathers is one contiguous stretch of the input (what it leaves
// out is a prefix or a suffix: the quotes, "?" of "?>", "--" of "-->"), so a
// pointer and a length describe it.
struct TSpan {
    const char* p = nullptr;
    size_t n = 0;
    // Scanning text and quoted values finds where the first "&" is, so that
    // the loader need not look for entities again: amp is that "&", or
    // kNoAmp when there is none, or nullptr when the scan did not look (the
    // other fields).
    const char* amp = nullptr;

    bool empty() const { return n == 0; }
    size_t size() const { return n; }
    char back() const { return p[n - 1]; }
    char operator[](size_t I) const { return p[I]; }
    void clear() {
        n = 0;
        amp = nullptr;
    }
    void resize(size_t N) { n = N; }
    void pop_back() { --n; }
    // The stretch [B, E) follows this one (or starts it).
    void Extend(const char* B, const char* E) {
        if (n == 0) p = B;
        n += static_cast<size_t>(E - B);
    }
    std::string_view View() const { return {p, n}; }
    bool operator==(const TSpan& O) const { return n == O.n && SameBytes(p, O.p, n); }
    bool operator!=(const TSpan& O) const { return !(*this == O); }
};

class TMemorySource {
public:
    using Text = TSpan;
    static constexpr bool kInPlace = true;

    TMemorySource(const char* Begin, const char* End) : base_(Begin), p_(Begin), end_(End) {}

    bool AtEnd() const { return p_ == end_; }
    char Get() { return *p_++; }
    char Peek() const { return *p_; }
    void Unget(char) { --p_; }
    void SkipBlanks() {
        while (p_ != end_ && IsBlank(*p_)) ++p_;
    }
    void GatherBlanks(TSpan& Field) {
        const char* p = p_;
        while (p != end_ && IsBlank(*p)) ++p;
        Field.Extend(p_, p);
        p_ = p;
    }
    void SkipByteOrderMark() { Match(kUtf8ByteOrderMark); }
    // Skips a run of blanks with a line break that ends at the next "<" or at
    // the end of the input: the text token it would make is indentation,
    // which the loader drops.
    void SkipIndentation() {
        if (p_ == end_ || !IsBlank(*p_)) return;
#ifdef XMLSCAN_SIMD
        if (end_ - p_ >= 16) {
            const __m128i x = Load16(p_);
            const unsigned blank = BlankMask(x);
            if (blank != 0xFFFF) {
                // The run ends within these sixteen bytes (the common case),
                // and usually starts with its line break.
                const unsigned run = static_cast<unsigned>(__builtin_ctz(~blank));
                if (p_[run] != '<') return;
                if (*p_ == '\n' || *p_ == '\r' || ((ByteMask(x, '\n') | ByteMask(x, '\r')) & ((1u << run) - 1)))
                    p_ += run;
                return;
            }
        }
#endif
        const char* p = p_;
        while (p != end_ && IsBlank(*p)) ++p;
        if (p == p_ || (p != end_ && *p != '<')) return;
        // Indentation starts with its line break; other runs are looked at
        // again byte by byte.
        bool lineBreak = *p_ == '\n' || *p_ == '\r';
        for (const char* q = p_; q != p && !lineBreak; ++q) lineBreak = *q == '\n' || *q == '\r';
        if (lineBreak) p_ = p;
    }
    bool Match(std::string_view Literal) {
        if (static_cast<size_t>(end_ - p_) < Literal.size() || !SameBytes(p_, Literal.data(), Literal.size()))
            return false;
        p_ += Literal.size();
        return true;
    }
    int GatherRun(TSpan& Field, const TStopSet& Stop) {
        const char* stop = FindStop(p_, end_, Stop);
        Field.Extend(p_, stop);
        if (stop == end_) {
            p_ = end_;
            return -1;
        }
        p_ = stop + 1;
        return static_cast<unsigned char>(*stop);
    }
    int GatherTo(TSpan& Field, char Stop) {
        // Quoted attribute values are gathered here: note whether they hold
        // an entity on the way.
        if (Stop == '"' || Stop == '\'') return GatherNotingAmp(Field, Stop);
        const auto* hit = static_cast<const char*>(std::memchr(p_, Stop, static_cast<size_t>(end_ - p_)));
        const char* stop = hit ? hit : end_;
        Field.Extend(p_, stop);
        p_ = hit ? hit + 1 : end_;
        return hit ? static_cast<unsigned char>(Stop) : -1;
    }
    int GatherText(TSpan& Field) { return GatherNotingAmp(Field, '<'); }
    // When the input continues with Expected followed by a byte of Stop, the
    // same as GatherRun would give (Expected holds no byte of Stop): that run,
    // consumed with its stop byte, which is returned. Otherwise -2 and nothing
    // is consumed. An end tag almost always names the innermost open element;
    // this compares it in one step instead of scanning and comparing.
    int GatherExpected(TSpan& Field, const TSpan& Expected, const TStopSet& Stop) {
        const size_t n = Expected.n;
        if (static_cast<size_t>(end_ - p_) <= n || !SameBytes(p_, Expected.p, n) || !Stop[p_[n]]) return -2;
        Field.Extend(p_, p_ + n);
        p_ += n + 1;
        return static_cast<unsigned char>(p_[-1]);
    }
    void AppendLast(TSpan& Field, char) { Field.Extend(p_ - 1, p_); }
    int64_t Pos() const { return p_ - base_; }
    // Takes over the cursor of a copy that has read on.
    void Follow(const TMemorySource& Copy) { p_ = Copy.p_; }

private:
#ifdef XMLSCAN_SIMD
    static __m128i Load16(const char* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
    // Bit i set when byte i of X is C (a blank, 0 to 32; a byte of Stop).
    static unsigned ByteMask(__m128i X, char C) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(X, _mm_set1_epi8(C))));
    }
    static unsigned BlankMask(__m128i X) {
        const __m128i c32 = _mm_set1_epi8(32);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(X, c32), c32)));
    }
    static unsigned StopMask(__m128i X, const TStopSet& Stop) {
        unsigned m = Stop.Blanks() ? BlankMask(X) : 0;
        for (int i = 0; i < Stop.Extras(); ++i) m |= ByteMask(X, Stop.Extra(i));
        return m;
    }
#endif

    // Up to Stop (consumed, and returned; -1 at the end), noting in Field
    // whether an "&" came before it.
    int GatherNotingAmp(TSpan& Field, char Stop) {
        const char* p = p_;
#ifdef XMLSCAN_SIMD
        // Both bytes in one test per sixteen: an "&" is rare, and once one
        // is seen only Stop is looked for.
        const char* const blocks = p + ((end_ - p) & ~static_cast<ptrdiff_t>(15));
        const __m128i stopBytes = _mm_set1_epi8(Stop);
        const __m128i ampBytes = _mm_set1_epi8('&');
        for (; p != blocks; p += 16) {
            const __m128i x = Load16(p);
            const unsigned hits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, stopBytes), _mm_cmpeq_epi8(x, ampBytes))));
            if (!hits) continue;
            const char* hit = p + __builtin_ctz(hits);
            if (*hit != Stop) {
                // An "&" came first.
                for (; p != blocks; p += 16) {
                    const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load16(p), stopBytes)));
                    if (stop) return GatherEnd(Field, p + __builtin_ctz(stop), hit);
                }
                break;
            }
            return GatherEnd(Field, hit, kNoAmp);
        }
#endif
        // The rest (or all, without SSE2): memchr, which does not look for
        // "&"; the loader will.
        const auto* hit = static_cast<const char*>(std::memchr(p, Stop, static_cast<size_t>(end_ - p)));
        const char* stop = hit ? hit : end_;
        Field.Extend(p_, stop);
        Field.amp = nullptr;
        p_ = hit ? hit + 1 : end_;
        return hit ? static_cast<unsigned char>(Stop) : -1;
    }
    // Field gathered up to Stop, which is consumed and returned; its first
    // "&" is at Amp (kNoAmp: none).
    int GatherEnd(TSpan& Field, const char* Stop, const char* Amp) {
        Field.Extend(p_, Stop);
        Field.amp = Amp;
        p_ = Stop + 1;
        return static_cast<unsigned char>(*Stop);
    }

    // The first byte of [P, End) in Stop, or End. Four bytes per bounds test:
    // names and unquoted values are short, and this loop is most of what a
    // start tag costs.
    static const char* FindStop(const char* P, const char* End, const TStopSet& Stop) {
#ifdef XMLSCAN_SIMD
        for (; End - P >= 16; P += 16)
            if (const unsigned m = StopMask(Load16(P), Stop)) return P + __builtin_ctz(m);
#endif
        for (; End - P >= 4; P += 4) {
            if (Stop[P[0]]) return P;
            if (Stop[P[1]]) return P + 1;
            if (Stop[P[2]]) return P + 2;
            if (Stop[P[3]]) return P + 3;
        }
        while (P != End && !Stop[*P]) ++P;
        return P;
    }

    const char* base_;
    const char* p_;
    const char* end_;
};

// The block reader: TXmlReaderStream's primitives, with runs taken from its
// block buffer in whole stretches where no push-back is pending.
class TBlockSource {
public:
    using Text = std::string;
    static constexpr bool kInPlace = false;

    // Start: the stream's position when the reader was opened.
    TBlockSource(TXmlReaderStream& In, int64_t Start) : in_(In), start_(Start) {}

    bool AtEnd() const { return in_.AtEnd(); }
    char Get() { return in_.NextChar(true); }
    char Peek() { return in_.NextChar(false); }
    void Unget(char C) { in_.PushBack(C); }
    void SkipBlanks() { in_.SkipWhitespace(); }
    void GatherBlanks(std::string& Field);
    // Only right after the reader stream was made: nothing is pushed back
    // and the first block, read at once, holds the stream's first bytes.
    void SkipByteOrderMark();
    bool Match(std::string_view Literal) { return in_.Match(Literal, true); }
    // The next reads return S's bytes in order, before anything given back
    // earlier.
    void UngetString(std::string_view S) { in_.PushBackString(S); }
    int GatherRun(std::string& Field, const TStopSet& Stop);
    int GatherTo(std::string& Field, char Stop, const TStopSet& Set);
    int GatherTo(std::string& Field, char Stop) {
        switch (Stop) {
        case '>': return GatherTo(Field, Stop, kStopGt);
        case ']': return GatherTo(Field, Stop, kStopBracket);
        case '"': return GatherTo(Field, Stop, kStopQuote);
        default: return GatherTo(Field, Stop, kStopApos);
        }
    }
    int GatherText(std::string& Field) { return GatherTo(Field, '<', kStopLt); }
    int GatherExpected(std::string&, const std::string&, const TStopSet&) { return -2; }
    void AppendLast(std::string& Field, char C) { Field += C; }
    // Bytes the reader has taken from the stream, less those still unread in
    // its block and those pushed back.
    int64_t Pos() const {
        const TTextReader& r = *in_.Reader;
        return in_.Stream->Position() - start_ - (r.BufferEnd - r.Current) -
               static_cast<int64_t>(in_.PushedBack.size());
    }

private:
    TXmlReaderStream& in_;
    int64_t start_;
};

// Collects the characters of a split-capable value one at a time in the
// scratch buffer and appends them to the field in chunks of kGatherChunk, so
// that no string grows one character at a time.
class TGather {
public:
    TGather(char* Scratch, std::string& Field) : buf_(Scratch), field_(Field) {}
    // True when this character completed a chunk (the moment a split is tested).
    bool Add(char C) {
        buf_[n_++] = C;
        if (n_ == kGatherChunk) {
            field_.append(buf_, static_cast<size_t>(n_));
            n_ = 0;
            return true;
        }
        return false;
    }
    void Finish() {
        field_.append(buf_, static_cast<size_t>(n_));
        n_ = 0;
    }

private:
    char* buf_;
    std::string& field_;
    int n_ = 0;
};

// ---------------------------------------------------------------------------
// The grammar. State is the reader's state between calls: TXmlReader itself,
// or the loader's in-place state; both have the members used below (Name,
// Value, FirstPiece, LastPiece, Finished, TokenKind, Pending, OpenElements and,
// where values can be split, MaxValueLength), with Source::Text for the names
// and values. TokenStart is where the current construct began: the "<", or the
// first byte of a text.
template <class Source, class State>
class TScanner {
public:
    // The scanner works on its own copy of the source, which it hands back
    // when a token is read: a copy that is a local of the caller lets the
    // compiler keep the in-place cursor in a register instead of storing it
    // after every byte (stores to the state could otherwise alias it).
    TScanner(Source& Src, State& St, char* Scratch) : home_(Src), in_(Src), st_(St), scratch_(Scratch) {}

    // Reads one token with a scanner of its own (see above).
    XMLSCAN_INLINE static TXmlTokenKind Read(Source& Src, State& St, char* Scratch) {
        return TScanner(Src, St, Scratch).ReadToken();
    }

    XMLSCAN_INLINE TXmlTokenKind ReadToken() {
        st_.Name.clear();
        st_.Value.clear();
        st_.FirstPiece = true;
        st_.LastPiece = true;
        TXmlTokenKind result = tkEndOfInput;
        if (!st_.Finished && !in_.AtEnd()) {
            if (st_.Pending == 0) {
                result = ScanConstruct();
            } else {
                switch (st_.Pending) {
                case 1: result = ScanText(); break;
                case 2: result = ScanAttribute(); break;
                case 3: result = Rare(&TScanner::ScanComment); break;
                default: result = Rare(&TScanner::ScanCData); break;
                }
            }
        }
        if (result == tkEndOfInput) st_.Finished = true;
        st_.TokenKind = result;
        // (The block source keeps its state in the reader stream itself.)
        if constexpr (Source::kInPlace) home_.Follow(in_);
        return result;
    }

private:
    // A rare construct, scanned out of line. For the in-place source it runs
    // on a scanner of its own over a copy of the source, so that this
    // scanner's address never leaves Read and its copy of the cursor can stay
    // in a register.
    using TScan = TXmlTokenKind (TScanner::*)();
    XMLSCAN_INLINE TXmlTokenKind Rare(TScan Scan) {
        if constexpr (Source::kInPlace) {
            Source copy = in_;
            const TXmlTokenKind k = RunRare(copy, st_, scratch_, Scan);
            in_.Follow(copy);
            return k;
        } else {
            return (this->*Scan)();
        }
    }
    XMLSCAN_RARE static TXmlTokenKind RunRare(Source& Src, State& St, char* Scratch, TScan Scan) {
        TScanner scanner(Src, St, Scratch);
        const TXmlTokenKind k = (scanner.*Scan)();
        Src.Follow(scanner.in_);
        return k;
    }

    XMLSCAN_INLINE TXmlTokenKind ScanConstruct() {
        // Whitespace between top-level constructs is skipped; inside an
        // element it is text. The loader's in-place state may ask for
        // indentation (whitespace-only text with a line break) to be skipped
        // instead of delivered: the loader would drop it anyway, and it is
        // half of the tokens of an indented document.
        if (st_.OpenElements.empty()) {
            in_.SkipBlanks();
        } else if constexpr (Source::kInPlace) {
            if (st_.DropIndentation) in_.SkipIndentation();
        }
        if (in_.AtEnd()) return tkEndOfInput;
        st_.TokenStart = in_.Pos();
        char c = in_.Get();
        if (c != '<') {
            in_.Unget(c);
            if (st_.OpenElements.empty()) Fail(xmlmsg::kTextOutside, in_.Pos());
            return ScanText();
        }
        if (in_.AtEnd()) Fail(xmlmsg::kUnexpectedEnd, in_.Pos());
        c = in_.Get();
        switch (c) {
        case '/': return ScanEndTag();
        case '?': return Rare(&TScanner::ScanProcessingInstruction);
        case '!':
            if (in_.Match("--")) return Rare(&TScanner::ScanComment);
            if (in_.Match("[CDATA[")) return Rare(&TScanner::ScanCData);
            if (in_.Match("DOCTYPE")) return Rare(&TScanner::ScanDocumentType);
            Fail(xmlmsg::kUnknownSpecial, in_.Pos());
        default:
            in_.Unget(c);
            return ScanStartTag();
        }
    }

    XMLSCAN_RARE TXmlTokenKind ScanProcessingInstruction() {
        in_.SkipBlanks();
        const int stop = in_.GatherRun(st_.Name, kStopPiName);
        // A ">" or "?" that ends the target is read again below; whitespace is
        // dropped.
        if (stop == '>' || stop == '?') in_.Unget(static_cast<char>(stop));
        if (st_.Name.empty()) Fail(xmlmsg::kPiNoName, st_.TokenStart);
        in_.SkipBlanks();
        // Up to a ">" read directly after a "?" gathered in this call.
        for (;;) {
            if (in_.GatherTo(st_.Value, '>') < 0) Fail(xmlmsg::kPiEnd, in_.Pos());
            if (!st_.Value.empty() && st_.Value.back() == '?') break;
            in_.AppendLast(st_.Value, '>');
        }
        st_.Value.pop_back();
        st_.Pending = 0;
        return tkProcessingInstruction;
    }

    XMLSCAN_RARE TXmlTokenKind ScanDocumentType() {
        in_.SkipBlanks();
        if (in_.GatherRun(st_.Name, kStopEndName) == '>') in_.Unget('>');
        if (st_.Name.empty()) Fail(xmlmsg::kDoctypeNoName, st_.TokenStart);
        in_.SkipBlanks();
        // Nested "<" and ">" belong to the value; the ">" that balances the
        // declaration's own "<" ends it.
        int depth = 1;
        for (;;) {
            const int c = in_.GatherRun(st_.Value, kStopAngles);
            if (c < 0) Fail(xmlmsg::kDoctypeEnd, in_.Pos());
            if (c == '<')
                ++depth;
            else if (--depth == 0)
                break;
            in_.AppendLast(st_.Value, static_cast<char>(c));
        }
        st_.Pending = 0;
        return tkDocumentType;
    }

    XMLSCAN_RARE TXmlTokenKind ScanComment() {
        st_.FirstPiece = st_.Pending != 3;
        // The in-place path serves the loader, which never splits values.
        if constexpr (!Source::kInPlace) {
            if (st_.MaxValueLength > 0) return ScanCommentSplit();
        }
        // Value holds exactly what this call gathered, so its last two bytes
        // are the last two gathered.
        for (;;) {
            if (in_.GatherTo(st_.Value, '>') < 0) Fail(xmlmsg::kCommentEnd, in_.Pos());
            const size_t n = st_.Value.size();
            if (n >= 2 && st_.Value[n - 1] == '-' && st_.Value[n - 2] == '-') break;
            in_.AppendLast(st_.Value, '>');
        }
        st_.Value.resize(st_.Value.size() - 2);
        st_.Pending = 0;
        return tkComment;
    }

    // A CDATA section ends at the first "]]" followed, after optional
    // whitespace, by ">". Any other "]" is text of the section: "]]]>" ends
    // one whose text ends in "]" (as blog software writes excerpts, "[...]"),
    // and "[[ x ]]" in a shell snippet is text too.
    XMLSCAN_RARE TXmlTokenKind ScanCData() {
        st_.FirstPiece = st_.Pending != 4;
        if constexpr (!Source::kInPlace) {
            // Gathered char by char when values may be split; the split
            // scanner returns early with a piece.
            if (st_.MaxValueLength > 0) {
                if (ScanCDataSplit()) st_.Pending = 0;
                return tkCDataSection;
            }
        }
        // Value holds exactly what this call gathered, so its last byte is
        // the one before each "]" found.
        for (;;) {
            if (in_.GatherTo(st_.Value, ']') < 0) Fail(xmlmsg::kCDataBrackets, in_.Pos());
            // The usual end in one step. It is the first end even when this
            // "]" follows another: that "]]" is followed by "]", so it is text.
            if (in_.Match("]>")) break;
            const bool pair = !st_.Value.empty() && st_.Value.back() == ']';
            in_.AppendLast(st_.Value, ']');
            if (!pair) continue;
            // "]]": taken as text with the blanks after it until ">" shows
            // that it was the end.
            const size_t text = st_.Value.size() - 2;
            in_.GatherBlanks(st_.Value);
            if (in_.AtEnd()) Fail(xmlmsg::kCDataEnd, in_.Pos());
            if (in_.Peek() == '>') {
                in_.Get();
                st_.Value.resize(text);
                break;
            }
        }
        st_.Pending = 0;
        return tkCDataSection;
    }

    XMLSCAN_INLINE TXmlTokenKind ScanStartTag() {
        in_.SkipBlanks();
        int c = in_.GatherRun(st_.Name, kStopStartName);
        if (c < 0) Fail(xmlmsg::kStartTagEnd, in_.Pos());
        if (IsBlank(static_cast<char>(c))) {
            in_.SkipBlanks();
            if (in_.AtEnd()) Fail(xmlmsg::kStartTagEnd, in_.Pos());
            c = static_cast<unsigned char>(in_.Get());
        }
        if (c == '>') {
            st_.Pending = 0;
        } else {
            // Attributes or "/>" follow.
            in_.Unget(static_cast<char>(c));
            st_.Pending = 2;
        }
        st_.OpenElements.push_back(st_.Name);
        if (st_.Name.empty()) Fail(xmlmsg::kStartTagNoName, st_.TokenStart);
        return tkStartTag;
    }

    XMLSCAN_INLINE TXmlTokenKind ScanAttribute() {
        in_.SkipBlanks();
        if (!in_.AtEnd() && in_.Peek() == '/') {
            in_.Get();
            if (in_.AtEnd()) Fail(xmlmsg::kEmptyTagEnd, in_.Pos());
            if (in_.Get() != '>') Fail(xmlmsg::kEmptyTagEnd, in_.Pos() - 1);
            if (!st_.OpenElements.empty()) {
                st_.Name = std::move(st_.OpenElements.back());
                st_.OpenElements.pop_back();
            }
            st_.Pending = 0;
            return tkEndTag;
        }
        const int64_t start = in_.Pos();
        int c = in_.GatherRun(st_.Name, kStopAttrName);
        if (c >= 0 && IsBlank(static_cast<char>(c))) {
            in_.SkipBlanks();
            c = in_.AtEnd() ? -1 : static_cast<unsigned char>(in_.Get());
        }
        if (c >= 0 && c != '=') Fail(xmlmsg::kAttrEquals, in_.Pos() - 1);
        if (st_.Name.empty()) Fail(xmlmsg::kAttrNoName, start);
        in_.SkipBlanks();
        if (in_.AtEnd()) Fail(xmlmsg::kAttrNoValue, in_.Pos());
        c = static_cast<unsigned char>(in_.Get());
        if (c == '"' || c == '\'') {
            if (in_.GatherTo(st_.Value, static_cast<char>(c)) < 0) Fail(xmlmsg::kAttrExpected, in_.Pos());
            if (in_.AtEnd()) Fail(xmlmsg::kAttrExpected, in_.Pos());
            c = static_cast<unsigned char>(in_.Get());
        } else {
            in_.Unget(static_cast<char>(c));
            c = in_.GatherRun(st_.Value, kStopUnquoted);
            if (c < 0) Fail(xmlmsg::kAttrExpected, in_.Pos());
        }
        if (IsBlank(static_cast<char>(c))) {
            in_.SkipBlanks();
            if (in_.AtEnd()) Fail(xmlmsg::kAttrExpected, in_.Pos());
            c = static_cast<unsigned char>(in_.Get());
        }
        if (c == '>')
            st_.Pending = 0;
        else
            in_.Unget(static_cast<char>(c));  // another attribute or "/>"
        return tkAttribute;
    }

    XMLSCAN_INLINE TXmlTokenKind ScanEndTag() {
        in_.SkipBlanks();
        int c = -2;
        if (!st_.OpenElements.empty()) c = in_.GatherExpected(st_.Name, st_.OpenElements.back(), kStopEndName);
        // Expected: the name is the innermost open element's, compared already.
        const bool expected = c != -2;
        if (!expected) c = in_.GatherRun(st_.Name, kStopEndName);
        if (c < 0) Fail(xmlmsg::kEndTagEnd, in_.Pos());
        if (IsBlank(static_cast<char>(c))) {
            in_.SkipBlanks();
            if (in_.AtEnd()) Fail(xmlmsg::kEndTagEnd, in_.Pos());
            c = static_cast<unsigned char>(in_.Get());
        }
        if (c != '>') Fail(xmlmsg::kEndTagEnd, in_.Pos() - 1);
        if (!expected && (st_.OpenElements.empty() || st_.OpenElements.back() != st_.Name))
            Fail(xmlmsg::kEndTagMismatch, st_.TokenStart);
        st_.OpenElements.pop_back();
        st_.Pending = 0;
        // Only an open element with an empty name (left by a failed start
        // tag) lets an empty end-tag name pass the comparison.
        if (st_.Name.empty()) Fail(xmlmsg::kEndTagNoName, st_.TokenStart);
        return tkEndTag;
    }

    XMLSCAN_INLINE TXmlTokenKind ScanText() {
        st_.FirstPiece = st_.Pending != 1;
        if constexpr (!Source::kInPlace) {
            if (st_.MaxValueLength > 0) return ScanTextSplit();
        }
        if (in_.GatherText(st_.Value) == '<') in_.Unget('<');
        st_.Pending = 0;
        return tkText;
    }

    // The splitting scanners: values are gathered one character at a time and
    // tested every kGatherChunk characters against MaxValueLength. A split
    // gives back the last character (two for a comment) so that a "]]" or
    // "-->" straddling the split is still found by the next call.
    TXmlTokenKind ScanTextSplit() {
        TGather value(scratch_, st_.Value);
        while (!in_.AtEnd()) {
            const char c = in_.Get();
            if (c == '<') {
                in_.Unget(c);
                break;
            }
            if (value.Add(c) && st_.Value.size() >= static_cast<size_t>(st_.MaxValueLength)) {
                in_.Unget(st_.Value.back());
                st_.Value.pop_back();
                st_.Pending = 1;
                st_.LastPiece = false;
                return tkText;
            }
        }
        value.Finish();
        st_.Pending = 0;
        return tkText;
    }

    TXmlTokenKind ScanCommentSplit() {
        TGather value(scratch_, st_.Value);
        // The last two characters gathered in this call.
        char last1 = 0, last2 = 0;
        int seen = 0;
        for (;;) {
            if (in_.AtEnd()) {
                value.Finish();
                Fail(xmlmsg::kCommentEnd, in_.Pos());
            }
            const char c = in_.Get();
            if (c == '>' && seen >= 2 && last1 == '-' && last2 == '-') break;
            const bool chunk = value.Add(c);
            last1 = last2;
            last2 = c;
            ++seen;
            if (chunk && st_.Value.size() >= static_cast<size_t>(st_.MaxValueLength)) {
                const size_t n = st_.Value.size();
                in_.Unget(st_.Value[n - 1]);
                in_.Unget(st_.Value[n - 2]);
                st_.Value.resize(n - 2);
                st_.Pending = 3;
                st_.LastPiece = false;
                return tkComment;
            }
        }
        value.Finish();
        st_.Value.resize(st_.Value.size() - 2);
        st_.Pending = 0;
        return tkComment;
    }

    // False when the section was split (the token is complete as it
    // stands). A "]]" is looked at before its second "]" is gathered: when
    // blanks and ">" follow, none of them is gathered, so a section splits
    // where it would if its end were a plain "]]>". Otherwise the second "]"
    // is gathered, and the blanks after it are given back to be gathered as
    // text like any other bytes, counted towards the next split.
    bool ScanCDataSplit() {
        TGather value(scratch_, st_.Value);
        bool afterBracket = false;
        for (;;) {
            if (in_.AtEnd()) {
                value.Finish();
                Fail(xmlmsg::kCDataBrackets, in_.Pos());
            }
            const char c = in_.Get();
            if (c == ']' && afterBracket) {
                std::string blanks;
                in_.GatherBlanks(blanks);
                if (in_.AtEnd()) {
                    value.Finish();
                    Fail(xmlmsg::kCDataEnd, in_.Pos());
                }
                if (in_.Peek() == '>') {
                    in_.Get();
                    break;
                }
                in_.UngetString(blanks);
            }
            const bool chunk = value.Add(c);
            afterBracket = c == ']';
            if (chunk && st_.Value.size() >= static_cast<size_t>(st_.MaxValueLength)) {
                // The byte given back may start the end. A "]]" of the last
                // byte kept and this one was looked at already: not the end.
                in_.Unget(st_.Value.back());
                st_.Value.pop_back();
                st_.Pending = 4;
                st_.LastPiece = false;
                return false;
            }
        }
        value.Finish();
        st_.Value.pop_back();  // the first "]" of the end
        return true;
    }

    Source& home_;
    Source in_;
    State& st_;
    char* scratch_;
};

}  // namespace xmlscan
