<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:param name="category" select="'Plain'"/>
  <xsl:template match="/defaults">
    <commands>
      <command_group name="{$category}">
        <xsl:for-each select="command">
          <binary_command name="{@name}"/>
        </xsl:for-each>
      </command_group>
    </commands>
  </xsl:template>
</xsl:stylesheet>
