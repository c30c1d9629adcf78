/*
 * Keeps a map from mirror name to behaviour, seeded from the catalogue. One mutex guards the map,
 * and every method takes it.
 */
#include "MirrorSettings.h"

MirrorSettings::MirrorSettings(const Catalogue& catalogue) {
    // If a mirror name repeats in the catalogue, the last entry's behaviour is kept.
    for (const Mirror& m : catalogue.mirrors) behaviours_[m.name] = m.behaviour;
}

std::optional<MirrorBehaviour> MirrorSettings::Get(const std::string& mirror) const {
    std::lock_guard lock(mutex_);
    auto it = behaviours_.find(mirror);
    if (it == behaviours_.end()) return std::nullopt;
    return it->second;
}

bool MirrorSettings::Set(const std::string& mirror, const MirrorBehaviour& behaviour) {
    std::lock_guard lock(mutex_);
    auto it = behaviours_.find(mirror);
    // Only mirrors named in the catalogue can be changed; any other name is refused.
    if (it == behaviours_.end()) return false;
    it->second = behaviour;
    return true;
}

std::string MirrorSettings::Listing(const Catalogue& catalogue) const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const Mirror& m : catalogue.mirrors)
        out += m.name + "\t" + std::to_string(m.speed) + "\t" + DescribeMirrorBehaviour(behaviours_.at(m.name)) + "\n";
    return out;
}
