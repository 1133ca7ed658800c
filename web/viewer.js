// The viewer of a scene that Plovera wrote as a web page. The page holds the scene as binary glTF
// (base64 in <script id="plovera-scene">), the list of its components (<ol id="parts">) and this
// script, bundled with three.js, so it opens offline and loads nothing. Drag to turn the scene,
// wheel to zoom, right-drag (or shift-drag) to move it; the component under the pointer is named,
// and pointing at a name in the list lights its component up.
//
// It starts as the converter's pictures and the editor's preview do: a perspective camera of 45
// degrees looking along -z at the whole scene, one headlight, VRML's colours as they are (no
// colour-space conversion), so a page and a picture of the same scene agree.
import {
  AmbientLight,
  Box3,
  Color,
  DirectionalLight,
  LinearSRGBColorSpace,
  MeshPhongMaterial,
  NoColorSpace,
  PerspectiveCamera,
  Raycaster,
  Scene,
  Vector2,
  Vector3,
  WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';

const kHeightAngle = Math.PI / 4; // VRML's default field of view

function bytesOf(base64) {
  const text = atob(base64.replace(/\s+/g, ''));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}

// Lit materials as OpenGL's fixed pipeline lights them (Coin draws so): Phong, the colours as given.
function asDrawnByCoin(root) {
  root.traverse((object) => {
    if (!object.isMesh) return;
    const m = object.material;
    if (m.map) m.map.colorSpace = NoColorSpace;
    if (m.isMeshBasicMaterial) return; // drawn in one flat colour
    object.material = new MeshPhongMaterial({
      color: m.color,
      map: m.map,
      emissive: m.emissive,
      specular: 0x000000,
      shininess: Math.max(1, (1 - m.roughness) * 128),
      transparent: m.transparent,
      opacity: m.opacity,
      side: m.side,
      depthWrite: m.depthWrite,
    });
    m.dispose();
  });
}

function start() {
  const view = document.getElementById('view');
  const label = document.getElementById('label');
  const items = Array.from(document.querySelectorAll('#parts li'));

  const renderer = new WebGLRenderer({ antialias: true });
  renderer.outputColorSpace = LinearSRGBColorSpace;
  renderer.setPixelRatio(window.devicePixelRatio);
  view.appendChild(renderer.domElement);

  const scene = new Scene();
  scene.background = new Color(0, 0, 0);
  const camera = new PerspectiveCamera(45, 1, 0.1, 1000);
  // The headlight: along the view, at Coin's intensity (three's lights divide by pi).
  const headlight = new DirectionalLight(0xffffff, Math.PI);
  headlight.position.set(0, 0, 0);
  headlight.target.position.set(0, 0, -1);
  camera.add(headlight, headlight.target);
  scene.add(camera, new AmbientLight(0xffffff, 0.04 * Math.PI));

  const controls = new OrbitControls(camera, renderer.domElement);
  controls.screenSpacePanning = true;
  let components = [];
  let radius = 1;
  const centre = new Vector3();

  function draw() {
    renderer.render(scene, camera);
  }

  // The vertical field of view: 45 degrees across the smaller side, as Coin's camera has it.
  function size() {
    const width = view.clientWidth || 1;
    const height = view.clientHeight || 1;
    renderer.setSize(width, height, false);
    camera.aspect = width / height;
    camera.fov = (2 * Math.atan(Math.tan(kHeightAngle / 2) / Math.min(camera.aspect, 1)) * 180) / Math.PI;
    camera.updateProjectionMatrix();
  }

  // The whole scene in view, as Coin's viewAll puts it: its bounding sphere just inside the view.
  function fit() {
    const aspectRadius = radius / Math.min(camera.aspect, 1);
    const distance = aspectRadius / Math.tan(kHeightAngle / 2);
    camera.position.set(centre.x, centre.y, centre.z + distance);
    camera.near = Math.max(distance - radius, distance / 1000);
    camera.far = 100 * (distance + radius);
    camera.updateProjectionMatrix();
    controls.target.copy(centre);
    controls.update();
  }

  // The component a mesh belongs to: the child of the scene's root node above it.
  function componentOf(object) {
    while (object && !components.includes(object)) object = object.parent;
    return object;
  }

  let lit = null;
  function light(component) {
    if (component === lit) return;
    const set = (c, on) =>
      c &&
      c.traverse((o) => {
        if (o.isMesh && o.material.emissive) {
          if (on) o.userData.emissive = o.material.emissive.clone();
          o.material.emissive.copy(on ? new Color(0.25, 0.25, 0.25).add(o.material.emissive) : o.userData.emissive);
        }
      });
    set(lit, false);
    set(component, true);
    for (const [i, item] of items.entries()) item.classList.toggle('lit', components[i] === component);
    lit = component;
    draw();
  }

  const raycaster = new Raycaster();
  const pointer = new Vector2();
  renderer.domElement.addEventListener('pointermove', (event) => {
    const rect = renderer.domElement.getBoundingClientRect();
    pointer.set(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    const hit = raycaster.intersectObjects(components, true)[0];
    const component = hit ? componentOf(hit.object) : null;
    const index = components.indexOf(component);
    label.hidden = index < 0;
    if (index >= 0) {
      label.textContent = items[index] ? items[index].textContent : component.name;
      label.style.left = `${event.clientX - rect.left + 14}px`;
      label.style.top = `${event.clientY - rect.top + 14}px`;
    }
    light(component);
  });
  renderer.domElement.addEventListener('pointerleave', () => {
    label.hidden = true;
    light(null);
  });
  for (const [i, item] of items.entries()) {
    item.addEventListener('pointerenter', () => light(components[i] || null));
    item.addEventListener('pointerleave', () => light(null));
  }

  controls.addEventListener('change', draw);
  window.addEventListener('resize', () => {
    size();
    draw();
  });

  new GLTFLoader().parse(
    bytesOf(document.getElementById('plovera-scene').textContent),
    '',
    (gltf) => {
      const root = gltf.scene.children[0];
      if (root) {
        scene.add(gltf.scene);
        components = root.children.slice();
        asDrawnByCoin(gltf.scene);
        const box = new Box3().setFromObject(gltf.scene);
        if (!box.isEmpty()) {
          box.getCenter(centre);
          radius = Math.max(box.getSize(new Vector3()).length() / 2, 1e-6);
        }
      }
      size();
      fit();
      draw();
      document.body.dataset.drawn = 'true';
    },
    (error) => {
      console.error('The scene cannot be shown:', error);
      document.body.dataset.drawn = 'failed';
    },
  );
}

start();
