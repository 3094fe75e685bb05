// The photo clients: one query and one page of a library's still-photo search made into candidate records of
// kind "photo", each to become a slow-zoom clip once downloaded. A client without its key asks nothing.
#pragma once

#include <string>

#include "common/json.h"
#include "toolkit/stockreel/search/clients.h"

namespace stockreel {

// The photo shelves in asking order: pexels-photo, pixabay-photo.
const Fetchers& PHOTO_FETCHERS();

Candidates pexels_photos(const std::string& q, int page = 1);
// `kind` is the image type asked for; empty asks for photos.
Candidates pixabay_photos(const std::string& q, int page = 1, const std::string& category = "",
                          const std::string& kind = "");

// The records of one answer.
Candidates pexels_photo_records(const kv::json::Json& answer);
Candidates pixabay_photo_records(const kv::json::Json& answer);

}  // namespace stockreel
