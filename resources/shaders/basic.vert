#version 150 core

// Places a sprite's texels 1:1 on window pixels: the unit quad is scaled to
// the texture's size with its top-left corner on window pixel
// (offsetX, offsetY) of a width x height window whose y axis points down.

uniform float width;
uniform float height;
uniform float imgW;
uniform float imgH;
uniform float offsetX;
uniform float offsetY;

in vec3 position;
in vec2 texCoord;

out vec2 uv;

void main()
{
    vec2 pixel = vec2(offsetX, offsetY) + position.xy * vec2(imgW, imgH);
    gl_Position = vec4(pixel.x * 2.0 / width - 1.0, 1.0 - pixel.y * 2.0 / height, 0.0, 1.0);
    uv = texCoord;
}
