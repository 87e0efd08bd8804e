#pragma once

#include <QString>

#include <optional>

// The texts and settings of the multi-collection download dialog, without widgets.
namespace solar {

// Settings key of a collection's tick: "Soho EIT 171-Small".
QString tickKey(const QString& instrument, const QString& size);
// A stored tick: "True" or "False" in any letter case, or a number (0 is not ticked).
// Nothing for an empty value or any other text.
std::optional<bool> readTick(const QString& stored);
QString tickText(bool ticked); // "True" / "False"

// The row's status while its images come: "Downloading 3 of 20".
QString rowProgressText(int handled, int wanted);
// Status panel 3 meanwhile: "Downloading 3 of 20 images" (a blank where a plus sign
// would be, so one blank after "of").
QString panelProgressText(int handled, int wanted);
// Status panel 3 for an image already on disk: "Checking 5 of  20 images".
QString panelCheckingText(int position, int total);
// The row's status at the end of its collection: "Completed" or "Canceled ", followed by
// " (2 failed)" when images could not be saved.
QString rowEndText(bool cancelled, int failed);
// The message at the end of a run: "Total Images Downloaded: 8", with ", 2 failed".
QString totalMessage(int saved, int failed);

} // namespace solar
