// The typed reads of the project file's values: paths relative to the project, colours, stamps,
// named choices and flag keys, each failing with the file, line and key.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "builder/build_error.h"
#include "builder/output_file.h"
#include "builder/path_checks.h"
#include "builder/toml_context.h"
#include "core/string.h"
#include "format/script_settings.h"
#include "format/vocabulary.h"

namespace halvorn::builder {

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

class ProjectReader {
public:
    ProjectReader(const std::filesystem::path& file, const std::string& origin,
                  OutsidePaths outside = OutsidePaths::Refused)
        : folder_(file.parent_path()), origin_(origin), outside_(outside) {}

    // Either slash separates folders, so one project builds the same on Linux and on Windows.
    std::filesystem::path resolve(std::string path) const {
        std::replace(path.begin(), path.end(), '\\', '/');
        return folder_ / std::filesystem::path(path);
    }

    // A file the project names under `key`: inside the project's folder unless outside paths are
    // allowed, so that a project from elsewhere cannot pack the builder's machine's files.
    std::filesystem::path source(TomlSection& s, const std::string& key, const std::string& path) const {
        std::filesystem::path p = resolve(path);
        if (outside_ == OutsidePaths::Refused && !insideFolder(folder_, p))
            s.fail(key, "\"" + path + "\" lies outside the project's folder (allow it with --allow-outside)");
        return p;
    }

    // The bytes of a file the project names under `key`: a regular file of bounded size.
    String fileBytes(TomlSection& s, const std::string& key, const std::string& path) {
        const std::filesystem::path p = source(s, key, path);
        try {
            const std::vector<uint8_t> bytes = readRegularFile(p, kMaxProjectFileBytes);
            return String(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        } catch (const BuildError& e) {
            s.fail(key, "cannot read \"" + p.string() + "\" (" + e.what() + ")");
        }
    }

    void text(TomlSection& s, const std::string& key, String& target) {
        if (auto v = s.text(key)) target = String(std::string_view(*v));
    }
    template <class T>
    void integer(TomlSection& s, const std::string& key, T& target, int64_t min, int64_t max) {
        if (auto v = s.integer(key, min, max)) target = static_cast<T>(*v);
    }
    void number(TomlSection& s, const std::string& key, double& target) {
        if (auto v = s.number(key)) target = *v;
    }
    void boolean(TomlSection& s, const std::string& key, uint8_t& target) {
        if (auto v = s.flag(key)) target = *v ? 1 : 0;
    }
    // A colour: "#RRGGBB", or a number in the system's 0x00BBGGRR form (-1 for "none").
    void color(TomlSection& s, const std::string& key, int32_t& target) {
        const toml::node* n = s.node(key);
        if (n == nullptr) return;
        if (n->is_integer()) {
            target = static_cast<int32_t>(*s.integer(key, -1, 0xFFFFFF));
            return;
        }
        const std::string v = n->is_string() ? n->as_string()->get() : std::string();
        if (v.size() != 7 || v[0] != '#' ||
            v.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            s.failAt(n, key, "expected a colour as \"#RRGGBB\"");
        const auto rgb = static_cast<uint32_t>(std::stoul(v.substr(1), nullptr, 16));
        target = static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    }
    // Texts given inline and as files, in that order: the inline ones first, then the files.
    std::vector<String> textsAndFiles(TomlSection& s, const std::string& textsKey,
                                      const std::string& filesKey) {
        std::vector<String> out;
        for (const std::string& t : s.texts(textsKey)) out.emplace_back(std::string_view(t));
        for (const std::string& f : s.texts(filesKey)) out.push_back(fileBytes(s, filesKey, f));
        return out;
    }
    // A stamp: a local date and time, a date alone (no time), or false (no date).
    std::optional<FileStamp> stamp(TomlSection& s, const std::string& key) {
        const toml::node* n = s.node(key);
        if (n == nullptr) return std::nullopt;
        FileStamp st;
        if (n->is_boolean() && !n->as_boolean()->get()) return st;
        if (n->is_date_time() && !n->as_date_time()->get().offset) {
            const toml::date_time dt = n->as_date_time()->get();
            st = {dt.date.year, dt.date.month, dt.date.day, dt.time.hour, dt.time.minute, dt.time.second};
            return st;
        }
        if (n->is_date()) {
            const toml::date d = n->as_date()->get();
            st = {d.year, d.month, d.day, -1, 0, 0};
            return st;
        }
        s.failAt(n, key, "expected a local date and time (2024-05-01T12:30:00), a date, or false");
    }

    // A value given by its name in `names` or as a number in min..max.
    template <class E, size_t N>
    std::optional<E> choice(TomlSection& s, const std::string& key, const Named<E> (&names)[N], int64_t min,
                            int64_t max) {
        const toml::node* n = s.node(key);
        if (n == nullptr) return std::nullopt;
        if (n->is_integer()) return static_cast<E>(*s.integer(key, min, max));
        if (n->is_string())
            if (const std::optional<E> v = valueNamed(names, n->as_string()->get())) return v;
        s.failAt(n, key, "expected one of " + namesOf(names).std() + " or a number");
    }
    // The bits of `names` given as boolean keys of the same names.
    template <class E, size_t N, class T>
    void flags(TomlSection& s, const Named<E> (&names)[N], T& target) {
        for (const Named<E>& f : names)
            if (s.flag(f.name).value_or(false)) target = static_cast<T>(target | storedValue(f.value));
    }

    const std::string& origin() const { return origin_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    const std::string& origin_;
    OutsidePaths outside_;
};

}  // namespace halvorn::builder
