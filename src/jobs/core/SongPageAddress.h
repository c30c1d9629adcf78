#pragma once
// A search row's reference address may point at the service's song page instead of the song file;
// the file's address is then read from that page.
#include <string>

bool IsSongPageAddress(const std::string& address);
// The song file's address the song page names; empty when the page cannot be read or names none.
// Fetches the page (within the page bounds): call it on a worker.
std::string AddressFromSongPage(const std::string& pageAddress);
