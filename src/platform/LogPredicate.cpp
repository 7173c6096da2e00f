#include "platform/LogPredicate.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

namespace orvex {
namespace {

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

}  // namespace

LogPredicate LogPredicate::parse(const std::string& predicate) {
    LogPredicate parsed;
    std::string rest = trimmed(predicate);
    const auto invalid = [&predicate] {
        return LogStoreError(LogStoreError::Kind::invalidPredicate,
                             "Cannot parse the log filter: " + predicate);
    };
    while (!rest.empty()) {
        size_t position = 0;
        while (
            position < rest.size() &&
            (std::isalnum(static_cast<unsigned char>(rest[position])) || rest[position] == '_')) {
            ++position;
        }
        Clause clause{rest.substr(0, position), {}, {}};
        rest = trimmed(rest.substr(position));
        for (const char* op : {"==", "!=", "CONTAINS", "BEGINSWITH"}) {
            if (rest.starts_with(op)) {
                clause.op = op;
                rest = trimmed(rest.substr(clause.op.size()));
                break;
            }
        }
        if (clause.field.empty() || clause.op.empty() || rest.empty() ||
            (rest[0] != '"' && rest[0] != '\'')) {
            throw invalid();
        }
        const size_t close = rest.find(rest[0], 1);
        if (close == std::string::npos) {
            throw invalid();
        }
        clause.value = rest.substr(1, close - 1);
        parsed.clauses_.push_back(clause);
        rest = trimmed(rest.substr(close + 1));
        if (!rest.empty()) {
            if (!rest.starts_with("AND ")) {
                throw invalid();
            }
            rest = trimmed(rest.substr(4));
        }
    }
    static const std::set<std::string> fields = {"process", "subsystem", "category",
                                                 "level",   "message",   "eventMessage"};
    for (const Clause& clause : parsed.clauses_) {
        if (!fields.contains(clause.field)) {
            throw invalid();
        }
    }
    return parsed;
}

bool LogPredicate::matches(const LogEntry& entry) const {
    return std::all_of(clauses_.begin(), clauses_.end(), [&entry](const Clause& clause) {
        const std::string& text = clause.field == "process"     ? entry.process
                                  : clause.field == "subsystem" ? entry.subsystem
                                  : clause.field == "category"  ? entry.category
                                  : clause.field == "level"     ? entry.level
                                                                : entry.message;
        if (clause.op == "==") {
            return text == clause.value;
        }
        if (clause.op == "!=") {
            return text != clause.value;
        }
        if (clause.op == "CONTAINS") {
            return text.find(clause.value) != std::string::npos;
        }
        return text.starts_with(clause.value);
    });
}

const std::string* LogPredicate::requiredProcess() const {
    for (const Clause& clause : clauses_) {
        if (clause.field == "process" && clause.op == "==") {
            return &clause.value;
        }
    }
    return nullptr;
}

}  // namespace orvex
