// The texts of an XML property list's <key> and <string> elements as libxml2 reads them: a
// reader that is not ours and follows XML to the letter (line ends normalised, characters that
// XML has not refused), to check that what we write reads back the same anywhere.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testxml {

inline void CollectTexts(xmlNodePtr node, std::vector<std::string>& texts) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    std::string_view name(reinterpret_cast<const char*>(node->name));
    if (name == "key" || name == "string") {
      xmlChar* content = xmlNodeGetContent(node);
      texts.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
      xmlFree(content);
    } else {
      CollectTexts(node->children, texts);
    }
  }
}

// The texts in code point order; nothing when libxml2 finds the document not well-formed.
inline std::optional<std::vector<std::string>> KeyAndStringTexts(std::string_view xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "written.plist", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!doc) return std::nullopt;
  std::vector<std::string> texts;
  CollectTexts(xmlDocGetRootElement(doc), texts);
  xmlFreeDoc(doc);
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace testxml
