// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/ModelCodes.h"

namespace valkoran {

const ModelInfo* FindModel(uint8_t code)
{
    for (const ModelInfo& m : kModels)
        if (Byte(m.code) == code) return &m;
    return nullptr;
}

std::string_view ModelName(uint8_t code)
{
    const ModelInfo* m = FindModel(code);
    return m ? m->name : std::string_view{};
}

ModelCode ModelByName(std::string_view name)
{
    for (const ModelInfo& m : kModels)
        if (m.name == name) return m.code;
    return ModelCode::None;
}

bool HasModelTag(std::string_view file, ModelCode code)
{
    const ModelInfo* m = FindModel(code);
    return m && !m->tag.empty() && file.find(m->tag) != std::string_view::npos;
}

bool LetterDisagrees(std::string_view letter, int productId)
{
    bool used = false;
    for (const ModelInfo& m : kModels) {
        if (m.letter.empty() || m.letter != letter) continue;
        used = true;
        if (Byte(m.code) == productId) return false;
    }
    return used;
}

ModelCode ModelInChoice(std::string_view choice)
{
    for (const ModelCode c : {ModelCode::SCR, ModelCode::S, ModelCode::R, ModelCode::Pro}) {
        const std::string_view name = FindModel(c)->name;
        const std::string_view model = name.substr(name.find('-')); // "-SCR", "-S", ...
        if (choice.find(model) != std::string_view::npos) return c;
    }
    return ModelCode::None;
}

} // namespace valkoran
