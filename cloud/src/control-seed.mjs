// Seeding of the resource groups beyond users and tasks (filled in as groups are added).

export function seedExtras(_store, _body, _userOf) {
  return {};
}
