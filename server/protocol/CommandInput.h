#pragma once

#include "storage/Records.h"
#include "text/DateTimeFormat.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal::protocol {

// No command nests more than three levels; a document from a client nesting deeper than this is refused before it is
// parsed (see nestsDeeperThan).
inline constexpr std::size_t mostNestingLevels = 64;

// Reads the members of one command object; every failed check throws a Refusal. Given a list of notes, a failed
// check of a field's content is noted there instead and gives a stand-in value, so that an imported row is told with
// all its faults at once (refuseNoted()).
class CommandInput {
public:
    CommandInput(const nlohmann::json& command, const ServerFormats& formats)
        : command_(command)
        , formats_(formats) {}
    CommandInput(const nlohmann::json& command, const ServerFormats& formats, std::vector<std::string>& notes)
        : command_(command)
        , formats_(formats)
        , notes_(&notes) {}

    // A failed check: throws the refusal, or notes it.
    void refuse(std::string message) const;
    // Throws the noted refusals as one, if there are any.
    void refuseNoted() const;

    // A member that must be present and a JSON string.
    std::string text(std::string_view member) const;
    std::optional<std::string> optionalText(std::string_view member) const;
    // A positive decimal record number.
    storage::RecordId recordId(std::string_view member) const;
    // Trimmed text of at most `maxCharacters`; `label` names the field for the user.
    std::string boundedText(std::string_view member, std::string_view label, std::size_t maxCharacters,
                            bool required = false) const;
    Date date(std::string_view member) const;
    TimeOfDay time(std::string_view member) const;
    const ServerFormats& formats() const { return formats_; }

private:
    const nlohmann::json& command_;
    const ServerFormats& formats_;
    std::vector<std::string>* notes_ = nullptr;
};

storage::RecordId parseRecordId(std::string_view text, std::string_view member);

} // namespace journal::protocol
