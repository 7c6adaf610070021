#pragma once
// Documents of many distinct element names, each once, as siblings under one
// root: names of one length that share their first and last four bytes (what
// the loader's name hash once read alone, so that they all fell on one slot),
// and, for comparison, names of the same length that differ throughout.
#include <cstddef>
#include <random>
#include <string>

namespace craftednames {

// The i-th name: "name" + six letters counting i + "tail".
inline std::string SharedEnds(std::size_t i) {
    std::string middle(6, 'a');
    for (std::size_t k = 6; k-- > 0; i /= 26) middle[k] = static_cast<char>('a' + i % 26);
    std::string name = "name";
    name += middle;
    name += "tail";
    return name;
}

// Fourteen letters drawn from a fixed seed; `draw` keeps the sequence.
inline std::string Ordinary(std::mt19937& draw) {
    std::uniform_int_distribution<int> letter(0, 25);
    std::string name(14, 'a');
    for (char& c : name) c = static_cast<char>('a' + letter(draw));
    return name;
}

// <r> and `count` empty elements named by `name(i)`, one a line.
template <class TName>
std::string Document(std::size_t count, TName&& name) {
    std::string xml = "<r>\n";
    xml.reserve(count * 20);
    for (std::size_t i = 0; i < count; ++i) {
        xml += '<';
        xml += name(i);
        xml += "/>\n";
    }
    return xml + "</r>\n";
}

}  // namespace craftednames
