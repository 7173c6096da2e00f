#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// Builds an nlohmann tree from the same calls JsonTextWriter takes, for callers that embed a
// value in a larger JSON structure. The tree sorts keys itself, so their order is free here.
// A value type used on one thread at a time.
class JsonTreeWriter {
  public:
    void beginObject() { open(nlohmann::json::object()); }
    void endObject() { open_.pop_back(); }
    void beginArray() { open(nlohmann::json::array()); }
    void endArray() { open_.pop_back(); }

    void key(std::string_view name) { key_.assign(name); }

    void null() { slot() = nullptr; }
    void boolean(bool value) { slot() = value; }
    void integer(int64_t value) { slot() = value; }
    void unsignedInteger(uint64_t value) { slot() = value; }
    void number(double value) { slot() = value; }
    void string(std::string_view text) { slot() = std::string(text); }

    nlohmann::json take() { return std::move(root_); }

  private:
    // Where the next value goes: the root, the end of the open array, or the open object's
    // member named by the last key. Open containers are never moved while a child is being
    // filled, so the pointers stay valid.
    nlohmann::json& slot() {
        if (open_.empty()) {
            return root_;
        }
        nlohmann::json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(nullptr);
            return container.back();
        }
        return container[key_];
    }

    void open(nlohmann::json empty) {
        nlohmann::json& target = slot();
        target = std::move(empty);
        open_.push_back(&target);
    }

    nlohmann::json root_;
    std::vector<nlohmann::json*> open_;
    std::string key_;
};

}  // namespace orvex
