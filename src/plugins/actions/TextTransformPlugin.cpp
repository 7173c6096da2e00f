#include "plugins/actions/TextTransformPlugin.h"

#include "base/TextTransforms.h"
#include "base/Utf8.h"
#include "plugins/ParameterReader.h"

namespace orvex {

namespace {

using namespace TextTransforms;

std::string transformed(const ParameterReader& reader, const std::string& operation,
                        const std::string& text) {
    using Plugin = TextTransformPlugin;
    if (operation == "uppercase" || operation == "lowercase" || operation == "titlecase") {
        const CaseChange change = operation == "uppercase"   ? CaseChange::upper
                                  : operation == "lowercase" ? CaseChange::lower
                                                             : CaseChange::title;
        return changeCase(text, change, reader.text(Plugin::localeParameter).value_or(""));
    }
    if (operation == "trim") {
        return trim(text);
    }
    if (operation == "replace") {
        return replace(text,
                       Replacement{
                           .find = reader.requiredText(Plugin::findParameter),
                           .replaceWith = reader.text(Plugin::replaceWithParameter).value_or(""),
                           .regex = reader.flag(Plugin::regexParameter, false),
                           .caseSensitive = reader.flag(Plugin::caseSensitiveParameter, true),
                       });
    }
    if (operation == "urlEncode") {
        return urlEncode(text);
    }
    if (operation == "urlDecode") {
        return urlDecode(text);
    }
    if (operation == "base64Encode") {
        return base64Encode(text);
    }
    if (operation == "base64Decode") {
        return base64Decode(text);
    }
    if (operation == "prettyJSON") {
        return prettyJSON(text);
    }
    const std::string unit =
        reader.choice(Plugin::unitParameter, {"characters", "words", "lines"}, "characters");
    const CountUnit countUnit = unit == "words"   ? CountUnit::words
                                : unit == "lines" ? CountUnit::lines
                                                  : CountUnit::characters;
    return std::to_string(count(text, countUnit));
}

}  // namespace

PluginResult TextTransformPlugin::transform(const Parameters& params,
                                            const std::string& previousResult) {
    try {
        const ParameterReader reader(params);
        const std::string operation =
            reader.choice(operationParameter,
                          {"uppercase", "lowercase", "titlecase", "trim", "replace", "urlEncode",
                           "urlDecode", "base64Encode", "base64Decode", "prettyJSON", "count"});
        const std::string text = reader.text(textParameter).value_or(previousResult);
        if (!isValidUtf8(text)) {
            return PluginResult::failure("The text to transform is not UTF-8 text");
        }
        return PluginResult::success(transformed(reader, operation, text));
    } catch (const ParameterError& error) {
        return PluginResult::failure(error.what());
    } catch (const TextTransformError& error) {
        return PluginResult::failure(error.what());
    }
}

void TextTransformPlugin::start(const Parameters& params, const ActionContext& context,
                                ActionCompletion completion) {
    completion(transform(params, context.previousResult));
}

}  // namespace orvex
