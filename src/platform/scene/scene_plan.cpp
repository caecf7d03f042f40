// Reading a scene file and the prefabs it places, and expanding them (with their overrides)
// into the flat plan of objects.

#include "platform/scene/scene_loader_impl.h"

namespace qm {
using namespace sl;

// ---------------------------------------------------------------------------------------------
// Stages.

namespace {
// A regular file in one read into a string of its size; anything else (a pipe, a folder)
// through a string stream.
void ReadAll(const std::string& path, std::ifstream& in, std::string& out) {
  // The overloads taking an error_code report failure through ec instead of throwing. When
  // file_size fails it returns the largest value of its type, so the test of ec below has to come
  // before size is used to resize the string.
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(path, ec);
  const auto size = regular ? std::filesystem::file_size(path, ec) : 0;
  if (regular && !ec) {
    out.resize(static_cast<std::size_t>(size));
    in.read(out.data(), static_cast<std::streamsize>(size));
    // gcount() is what was really read, so a file that shrank after its size was taken leaves no
    // trailing zero bytes in the text.
    out.resize(static_cast<std::size_t>(in.gcount()));
    in.clear();  // a file that grew meanwhile: the rest follows below
  } else {
    out.clear();
  }
  // This reads whatever lies past the sized read, or the whole input in the other branch. With
  // nothing left, inserting the buffer puts rest in a failed state, but str() still gives an empty
  // string and out stays as it is.
  std::ostringstream rest;
  rest << in.rdbuf();
  out += std::move(rest).str();
}
}  // namespace

// An empty path succeeds without touching main.text, so the caller must have filled it before.
// Binary mode keeps the byte count equal to the file size that ReadAll resizes to.
bool PreparedScene::Impl::StepRead() {
  if (path.empty()) return true;  // text given
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Error(main.file + ": file not found");
    return false;
  }
  ReadAll(path, in, main.text);
  return true;
}

// Sets d.parsed only on success; LoadPrefabDoc relies on that flag to tell a usable cached
// document from a failed one.
bool PreparedScene::Impl::ParseDoc(Doc& d) {
  std::string error;
  if (!d.tree.Parse(d.text, error)) {
    Error(d.file + ": " + error);
    return false;
  }
  d.parsed = true;
  // Swapping with a temporary frees the buffer, which clear() need not do. The text is gone from
  // here on, so the tree must not refer to it and a document cannot be parsed twice.
  std::string().swap(d.text);
  return true;
}

// Checks the top level of the main file and takes its name; the objects are left to Expand. A
// wrong kind or a missing name stops at once, while unknown keys are all collected before the step
// fails.
bool PreparedScene::Impl::StepParse() {
  if (!ParseDoc(main)) return false;
  const json& r = main.tree.root();
  if (!r.is_object()) {
    Error(main.file + ": expected a JSON object at the top");
    return false;
  }
  bool isScene = r.contains("scene"), isPrefab = r.contains("prefab");
  const char* key = kind == SceneLoader::Kind::Scene ? "scene" : "prefab";
  // A file with both keys gets past these two kind checks, but the key that does not belong to the
  // requested kind is then reported by the loop over top-level keys. Loaded as a scene, {"scene":
  // "A", "prefab": "B"} fails with unknown key "prefab".
  if (kind == SceneLoader::Kind::Scene && isPrefab && !isScene) {
    Error(main.file + ": is a prefab file, not a scene");
    return false;
  }
  if (kind == SceneLoader::Kind::Prefab && isScene && !isPrefab) {
    Error(main.file + ": is a scene file, not a prefab");
    return false;
  }
  auto it = r.find(key);
  if (it == r.end() || !it->is_string() || it->str().empty()) {
    Error(main.file + ": missing " + key + " name (\"" + key + "\": \"Name\")");
    return false;
  }
  name = it->get<std::string>();
  for (auto k = r.begin(); k != r.end(); ++k)
    if (k.key() != key && k.key() != "objects" && k.key() != "comment" && k.key() != "generator")
      Error(main.file + ": unknown top-level key " + Strings::Quoted(k.key()));
  // Looks at the whole error list, so an error recorded by an earlier step fails this one too.
  return errors.empty();
}

// Each prefab file is read and parsed at most once per prepared scene, however often it is placed.
// The prefabDocs map owns the document; the pointer returned stays good while the map grows,
// because the entry holds it through a unique_ptr.
Doc* PreparedScene::Impl::LoadPrefabDoc(const std::string& contentPath, std::string& error) {
  auto it = prefabDocs.find(contentPath);
  if (it != prefabDocs.end()) {
    if (!it->second->parsed) error = "broken prefab";
    return it->second->parsed ? it->second.get() : nullptr;
  }
  auto d = std::make_unique<Doc>();
  d->file = contentPath;
  Doc* raw = d.get();
  // The entry goes in before the file is opened, so a failure is remembered as well: its parsed
  // flag stays false, and the next placement of that path gets null and "broken prefab" without
  // another read.
  prefabDocs.emplace(contentPath, std::move(d));
  std::ifstream in(ContentFilePath(contentPath), std::ios::binary);
  if (!in) {
    error = "missing prefab (" + contentPath + " not found)";
    return nullptr;
  }
  ReadAll(ContentFilePath(contentPath), in, raw->text);
  if (!ParseDoc(*raw)) {
    error = "broken prefab";
    return nullptr;
  }
  const json& r = raw->tree.root();
  if (!r.is_object() || !r.contains("prefab") || !r["prefab"].is_string()) {
    Error(contentPath + ": missing prefab name (\"prefab\": \"Name\")");
    // The JSON itself was valid, so ParseDoc has set the flag. It must be taken back, or the next
    // placement would get this rejected document from the cache; the single-root check below does
    // the same.
    raw->parsed = false;
    error = "broken prefab";
    return nullptr;
  }
  if (!r.contains("objects") || !r["objects"].is_array() || r["objects"].size() != 1) {
    Error(contentPath + ": a prefab needs exactly one root object in \"objects\"");
    raw->parsed = false;
    error = "broken prefab";
    return nullptr;
  }
  return raw;
}

// Changes only the parts whose keys are present and well formed. An override giving just
// "position" therefore keeps the rotation and scale the prefab set, and a malformed part keeps its
// earlier value besides recording an error.
void PreparedScene::Impl::ApplyPose(const json& t, ObjPlan& p, const Scope& s, const std::string& id) {
  auto at = [&] { return At(s, id) + "transform: "; };
  if (!t.is_object()) {
    Error(at() + "expected an object, got " + JsonTypeName(t));
    return;
  }
  auto vec3 = [&](const json& v, const char* key, Vector3& out) {
    if (!v.is_array() || v.size() != 3 || !v.at(0).is_number() || !v.at(1).is_number() || !v.at(2).is_number()) {
      Error(at() + "field '" + key + "': expected an array of 3 numbers, got " + JsonTypeName(v));
      return;
    }
    out = {v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>()};
  };
  for (auto it = t.begin(); it != t.end(); ++it) {
    std::string_view k = it.key();
    const json& v = it.value();
    if (k == "position") {
      vec3(v, "position", p.position);
    } else if (k == "scale") {
      vec3(v, "scale", p.scale);
    } else if (k == "rotation") {
      // Once ok is false the loop ends, so v is never indexed unless it is an array of 3 or 4
      // entries.
      bool ok = v.is_array() && (v.size() == 3 || v.size() == 4);
      for (std::size_t i = 0; ok && i < v.size(); ++i) ok = v.at(i).is_number();
      if (!ok) {
        Error(at() + "field 'rotation': expected Euler degrees [x,y,z] or a quaternion [x,y,z,w], got " +
              JsonTypeName(v));
        continue;
      }
      if (v.size() == 3) {
        p.rotation = Quaternion::Euler(v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>());
      } else {
        Quaternion q{v.at(0).get<float>(), v.at(1).get<float>(), v.at(2).get<float>(), v.at(3).get<float>()};
        float len = std::sqrt(Quaternion::Dot(q, q));
        // Written as a negated comparison so that a NaN length is refused too; isfinite catches a
        // length that overflowed. Past this point the division is well defined: [0,0,0,2] has
        // length 2 and becomes [0,0,0,1].
        if (!(len > 1e-6f) || !std::isfinite(len)) {
          Error(at() + "field 'rotation': a quaternion of length zero");
          continue;
        }
        p.rotation = {q.x / len, q.y / len, q.z / len, q.w / len};
      }
    } else {
      Error(at() + "unknown key " + Strings::Quoted(k) + " (keys: position, rotation, scale)");
    }
  }
}

// name, tag, layer, active, transform: shared by objects, placements and overrides.
void PreparedScene::Impl::ApplyCommon(const json& o, ObjPlan& p, const Scope& s, const std::string& id) {
  // Absent keys leave the plan alone, and a value of the wrong type records an error and leaves it
  // alone too. Callers can therefore lay several sources over one plan in turn, and the last valid
  // value wins.
  if (auto it = o.find("name"); it != o.end()) {
    if (it->is_string()) p.name = it->get<std::string>();
    else Error(At(s, id) + "field 'name': expected a string, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("tag"); it != o.end()) {
    if (it->is_string()) p.tag = it->get<std::string>();
    else Error(At(s, id) + "field 'tag': expected a string, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("layer"); it != o.end()) {
    // The range is tested as long long before narrowing to int, so a huge number cannot turn into
    // a valid layer: 31 passes, 32 and -1 are errors.
    if (it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() < 32) p.layer = it->get<int>();
    else Error(At(s, id) + "field 'layer': expected an integer 0..31, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("active"); it != o.end()) {
    if (it->is_boolean()) p.active = it->get<bool>();
    else Error(At(s, id) + "field 'active': expected true or false, got " + JsonTypeName(*it));
  }
  if (auto it = o.find("transform"); it != o.end()) ApplyPose(*it, p, s, id);
}

// False means only that the value was not an array. A bad entry records its error and is skipped,
// so one pass reports the problems of all the components; success has to be judged from the error
// list.
bool PreparedScene::Impl::ReadComponents(const json& arr, ObjPlan& p, Scope& s) {
  if (!arr.is_array()) {
    Error(At(s, p.id) + "field 'components': expected an array, got " + JsonTypeName(arr));
    return false;
  }
  for (std::size_t i = 0; i < arr.size(); ++i) {
    const json& c = arr.at(i);
    auto at = [&] { return At(s, p.id) + "components[" + std::to_string(i) + "]: "; };
    if (!c.is_object()) {
      Error(at() + "expected an object, got " + JsonTypeName(c));
      continue;
    }
    auto t = c.find("type");
    if (t == c.end() || !t->is_string()) {
      Error(at() + "missing \"type\"");
      continue;
    }
    const std::string typeName = t->get<std::string>();
    auto cat = [&] { return At(s, p.id) + "component " + Strings::Quoted(typeName) + ": "; };
    if (typeName == "Transform") {
      Error(cat() + "the transform is set with the object's \"transform\" key");
      continue;
    }
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
      Error(cat() + "unknown component type");
      continue;
    }
    if (!type->add) {
      Error(cat() + "this type cannot be added to an object");
      continue;
    }
    CompPlan cp;
    cp.type = type;
    for (auto it = c.begin(); it != c.end(); ++it) {
      std::string_view k = it.key();
      if (k == "type" || k == "comment") continue;
      if (k == "enabled") {
        if (it->is_boolean()) cp.enabled = it->get<bool>();
        else Error(cat() + "field 'enabled': expected true or false, got " + JsonTypeName(*it));
      } else if (k == "fields") {
        // Stores the address of the JSON object, not a copy, together with the scope it was
        // written in. The document and the scope must outlive the plan. The prefab's own fields
        // come first in sources, and ApplyOverrides appends later ones behind them.
        if (it->is_object()) cp.sources.push_back({&it.value(), &s});
        else Error(cat() + "\"fields\" must be an object, got " + JsonTypeName(*it));
      } else {
        Error(cat() + "unknown key " + Strings::Quoted(k) + " (keys: type, enabled, fields)");
      }
    }
    p.comps.push_back(std::move(cp));
  }
  return true;
}

// Expands a list of sibling entries under one parent, in file order. A bad entry does not stop its
// siblings; only a limit hit in ExpandObject, which sets expansionStopped, ends the loop.
void PreparedScene::Impl::Expand(const json& arr, Scope& scope, int parent, const std::string& where) {
  if (!arr.is_array()) {
    Error(where + "expected an array of objects, got " + JsonTypeName(arr));
    return;
  }
  for (const json& o : arr) {
    if (expansionStopped) break;
    ExpandObject(o, scope, parent, nullptr);
  }
}

// Adds one object (and its subtree) to the plan; returns its index or -1.
// `placementOf`: when this object is a prefab's root, the placement entry that placed it.
int PreparedScene::Impl::ExpandObject(const json& o, Scope& scope, int parent, const json* placementOf) {
  // The flag is never cleared in this function, so after a limit is hit the whole recursion
  // unwinds with that single limit error instead of one for each remaining object.
  if (expansionStopped) return -1;
  // Tested before the level is counted, so exactly kMaxNesting levels fit. A placement takes two:
  // one for its own entry and one for the prefab's root, which is expanded by a nested call.
  if (nesting >= SceneLoader::kMaxNesting) {
    Error(scope.file + ": objects nest deeper than " + std::to_string(SceneLoader::kMaxNesting) +
          " levels (children and prefab placements)" + (scope.file == main.file ? "" : ", placed from " + main.file));
    expansionStopped = true;
    return -1;
  }
  if (plans.size() >= SceneLoader::kMaxObjects) {
    Error(main.file + ": more than " + std::to_string(SceneLoader::kMaxObjects) +
          " objects with its prefabs placed" + (scope.file == main.file ? "" : " (reached while placing " + scope.file + ")"));
    expansionStopped = true;
    return -1;
  }
  // Counts this level for as long as the call runs. The destructor takes it back on each of the
  // many returns below, so siblings start from the same depth.
  struct Depth {
    int& n;
    explicit Depth(int& d) : n(++d) {}
    ~Depth() { --n; }
  } depth(nesting);
  if (!o.is_object()) {
    Error(scope.file + ": expected an object entry, got " + JsonTypeName(o));
    return -1;
  }
  auto idIt = o.find("id");
  if (idIt == o.end() || !idIt->is_string() || idIt->str().empty()) {
    std::string hint = o.contains("name") && o["name"].is_string() ? " (named " + Strings::Quoted(o["name"].get<std::string>()) + ")" : "";
    Error(scope.file + ": an object without an \"id\"" + hint);
    return -1;
  }
  const std::string localId = idIt->get<std::string>();
  // The slash joins the ids of nested placements into full ids, and ApplyOverrides splits keys on
  // it. An id containing one could be mistaken for a path.
  if (localId.find('/') != std::string::npos) {
    Error(At(scope, localId) + "an id may not contain '/'");
    return -1;
  }
  // The id messages name: the full id, so a prefab's part says which placement it belongs to.
  auto fullId = [&] {
    if (placementOf) return scope.prefix;
    return scope.prefix.empty() ? localId : scope.prefix + "/" + localId;
  };
  // Ids need to be unique only within one scope. Every placement opens a new scope, so two cars
  // from the same prefab may both contain "wheel": they become "carA/wheel" and "carB/wheel".
  if (!scope.ids.insert(localId).second) {
    Error(At(scope, fullId()) + "duplicate id");
    return -1;
  }

  // A placement: expand the prefab's root in its own scope, then apply the placement's data.
  if (auto pf = o.find("prefab"); pf != o.end()) {
    auto at = [&] { return At(scope, fullId()); };
    if (!pf->is_string() || !IsSafeContentPath(pf->get<std::string>())) {
      Error(at() + "field 'prefab': expected a content path such as \"Prefabs/Cars/Hatchback\"");
      return -1;
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
      std::string_view k = it.key();
      if (k != "id" && k != "prefab" && k != "name" && k != "tag" && k != "layer" && k != "active" &&
          k != "transform" && k != "overrides" && k != "comment")
        Error(at() + "unknown key " + Strings::Quoted(k) + " on a prefab placement (keys: id, prefab, name, tag, layer, "
                   "active, transform, overrides)");
    }
    std::string prefabPath = pf->get<std::string>();
    std::string contentPath = WithJsonExtension(prefabPath);
    // The stack holds only the prefabs being expanded right now. A placing B placing A is refused,
    // while the same prefab placed twice side by side is fine.
    for (const auto& open : prefabStack)
      if (open == contentPath) {
        Error(at() + "prefab " + Strings::Quoted(prefabPath) + " places itself");
        return -1;
      }
    std::string error;
    Doc* d = LoadPrefabDoc(contentPath, error);
    if (!d) {
      Error(at() + "field 'prefab': " + (error.empty() ? "broken prefab" : error) + " " + Strings::Quoted(prefabPath));
      return -1;
    }
    // Becomes the prefix of everything inside the prefab. If placement "car" names a prefab whose
    // root "body" is itself a placement, the inner prefix is "car/body"; the object gets that id,
    // and the emplace further down makes it answer to "car" as well.
    std::string full = scope.prefix.empty() ? localId : scope.prefix + "/" + localId;
    scopes.push_back(Scope{d->file, full, {}});
    // This reference stays in use while nested placements push more scopes, and each plan keeps a
    // pointer to its scope. The container must therefore leave existing elements where they are
    // when it grows.
    Scope& inner = scopes.back();
    prefabStack.push_back(contentPath);
    // The placement adds no object of its own: the prefab's root takes its place under the same
    // parent. No return may come between the push and the pop, or the path would stay marked as
    // open.
    int root = ExpandObject(d->tree.root()["objects"].at(0), inner, parent, &o);
    prefabStack.pop_back();
    if (root < 0) return -1;
    if (placementOf) ids.emplace(scope.prefix, root);  // a prefab whose root places another
    // Runs after the whole prefab is expanded, so the placement's values win over the root's own,
    // and with nested prefabs the outermost placement wins. The root is looked up by index because
    // the expansion may have moved the plans.
    ApplyCommon(o, plans[static_cast<std::size_t>(root)], scope, fullId());
    if (auto ov = o.find("overrides"); ov != o.end()) ApplyOverrides(*ov, root, prefabPath, scope);
    return root;
  }

  for (auto it = o.begin(); it != o.end(); ++it) {
    std::string_view k = it.key();
    if (k != "id" && k != "name" && k != "tag" && k != "layer" && k != "active" && k != "transform" &&
        k != "components" && k != "children" && k != "comment")
      Error(At(scope, fullId()) + "unknown key " + Strings::Quoted(k) +
            " (keys: id, name, tag, layer, active, transform, components, children, prefab)");
  }
  // The object takes its slot before its children are expanded, so a parent's index is always
  // lower than its children's and the plan lists each subtree parent first.
  int index = static_cast<int>(plans.size());
  plans.emplace_back();
  {
    // Kept in a block of its own because the reference dies as soon as expanding a child makes
    // plans reallocate. Code after the block goes through index.
    ObjPlan& p = plans.back();
    p.localId = localId;
    p.scope = &scope;
    p.parent = parent;
    // The id serves as the name until ApplyCommon finds a "name" key.
    p.name = localId;
    if (placementOf) {
      // The prefab's root: it answers to the placement's id and, inside the prefab, its own.
      p.id = scope.prefix;
      ids.emplace(p.id, index);
      ids.emplace(scope.prefix + "/" + localId, index);
    } else {
      p.id = scope.prefix.empty() ? localId : scope.prefix + "/" + localId;
      ids.emplace(p.id, index);
    }
    ApplyCommon(o, p, scope, p.id);
    if (auto c = o.find("components"); c != o.end()) ReadComponents(*c, p, scope);
  }
  if (parent >= 0) plans[static_cast<std::size_t>(parent)].children.push_back(index);
  if (auto ch = o.find("children"); ch != o.end()) {
    if (ch->is_array()) {
      for (const json& c : *ch) {
        if (expansionStopped) break;
        ExpandObject(c, scope, index, nullptr);
      }
    } else {
      Error(At(scope, fullId()) + "children: expected an array of objects, got " + JsonTypeName(*ch));
    }
  }
  // A child that failed does not change the result; its error is already recorded.
  return index;
}

// Needs the prefab fully expanded, since it finds targets through ids and the children lists.
// Nothing here adds to plans, so the references into it hold throughout. A bad entry is reported
// and the others still apply.
void PreparedScene::Impl::ApplyOverrides(const json& ov, int root, const std::string& prefabPath, Scope& placing) {
  const ObjPlan& rp = plans[static_cast<std::size_t>(root)];
  std::string at = At(placing, rp.id) + "overrides: ";
  if (!ov.is_object()) {
    Error(at + "expected an object keyed by inner id, got " + JsonTypeName(ov));
    return;
  }
  for (auto it = ov.begin(); it != ov.end(); ++it) {
    const std::string key(it.key());
    int target = -1;
    // First try: the key as a full id below the root, whatever the object's depth. With root
    // "car", the key "wheel" finds "car/wheel" even if the wheel hangs under an axle.
    if (auto f = ids.find(rp.id + "/" + key); f != ids.end()) target = f->second;
    if (target < 0) {  // a path of ids down the prefab's hierarchy
      int cur = root;
      std::size_t start = 0;
      // Walks one segment per round. For "axle/wheel" the first takes "axle" and sets start to 5,
      // the second takes "wheel" and sets start to 11, past the length of 10, which ends the loop.
      // An empty key gives one empty segment, which matches nothing because ids are never empty.
      while (cur >= 0 && start <= key.size()) {
        std::size_t end = key.find('/', start);
        if (end == std::string::npos) end = key.size();
        std::string seg = key.substr(start, end - start);
        int next = -1;
        // Compares the id written in the object's own file, so the root of a nested prefab matches
        // by its id inside that prefab, not by its placement's id.
        for (int c : plans[static_cast<std::size_t>(cur)].children)
          if (plans[static_cast<std::size_t>(c)].localId == seg) next = c;
        cur = next;
        start = end + 1;
      }
      target = cur;
    }
    if (target < 0) {
      Error(at + "no object " + Strings::Quoted(key) + " in prefab " + Strings::Quoted(prefabPath));
      continue;
    }
    const json& o = it.value();
    ObjPlan& tp = plans[static_cast<std::size_t>(target)];
    std::string id = tp.id;
    if (!o.is_object()) {
      Error(At(placing, id) + "override: expected an object, got " + JsonTypeName(o));
      continue;
    }
    for (auto k = o.begin(); k != o.end(); ++k)
      if (k.key() != "name" && k.key() != "tag" && k.key() != "layer" && k.key() != "active" &&
          k.key() != "transform" && k.key() != "components" && k.key() != "comment")
        Error(At(placing, id) + "override: unknown key " + Strings::Quoted(k.key()) +
              " (keys: name, tag, layer, active, transform, components)");
    ApplyCommon(o, tp, placing, id);
    auto comps = o.find("components");
    if (comps == o.end()) continue;
    if (!comps->is_object()) {
      Error(At(placing, id) + "override: \"components\" must be an object keyed by type name");
      continue;
    }
    for (auto c = comps->begin(); c != comps->end(); ++c) {
      const std::string typeName(c.key());
      std::string cat = At(placing, id) + "override of component " + Strings::Quoted(typeName) + ": ";
      CompPlan* cp = nullptr;
      for (auto& x : tp.comps)
        if (x.type->name == typeName) {
          cp = &x;
          // An object may carry several components of one type; the override reaches the first in
          // file order.
          break;
        }
      if (!cp) {
        Error(cat + "the object has no such component");
        continue;
      }
      if (!c->is_object()) {
        Error(cat + "expected an object, got " + JsonTypeName(*c));
        continue;
      }
      for (auto k = c->begin(); k != c->end(); ++k) {
        if (k.key() == "enabled") {
          if (k->is_boolean()) cp->enabled = k->get<bool>();
          else Error(cat + "field 'enabled': expected true or false, got " + JsonTypeName(*k));
        } else if (k.key() == "fields") {
          // Appended, not merged: the prefab's own fields stay in the list ahead of these. The
          // scope recorded is the placing one, because that is where these values were written.
          if (k->is_object()) cp->sources.push_back({&k.value(), &placing});
          else Error(cat + "\"fields\" must be an object");
        } else if (k.key() != "comment") {
          Error(cat + "unknown key " + Strings::Quoted(k.key()) + " (keys: enabled, fields)");
        }
      }
    }
  }
}


}  // namespace qm
