/*
 * Joins the adapter texts with ", "; an empty list gives an empty string.
 */
#include "device/LocalAdapterText.h"

std::string localAdapterText(const std::vector<std::string>& answeredThrough) {
  std::string text;
  for (const std::string& adapter : answeredThrough) {
    if (!text.empty()) text += ", ";
    text += adapter;
  }
  return text;
}
